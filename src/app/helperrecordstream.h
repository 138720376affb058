#pragma once

#include "kits/hook/inputhook.h"

#include <QByteArray>
#include <QVector>

// Cuts the Wayland input helper's output into its 44-byte records: a big-endian tag,
// then one hook event record as it lies in memory on x86-64 (little-endian). A read may
// end inside a record; its bytes wait for the rest.
class HelperRecordStream
{
public:
    static constexpr int recordSize = 44;
    static constexpr int eventSize = 40;
    static constexpr qint32 keyTag = 1243;
    static constexpr qint32 mouseTag = 7177;

    struct Record
    {
        qint32 tag = 0;
        uiohook_event event{};
    };

    // Every complete record the bytes finish, in order.
    QVector<Record> feed(const QByteArray &bytes);
    int pendingBytes() const { return m_pending.size(); }
    void clear() { m_pending.clear(); }

    static uiohook_event decodeEvent(const char *data);
    // The inverse, for the tests' stand-in helper and records made in tests.
    static QByteArray encode(qint32 tag, const uiohook_event &event);

private:
    QByteArray m_pending;
};
