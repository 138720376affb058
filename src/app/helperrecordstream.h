#pragma once

#include "kits/hook/inputhook.h"

#include <QByteArray>
#include <QVector>

// Cuts the Wayland input helper's output into its 44-byte records: a big-endian tag,
// then one hook event record as it lies in memory on x86-64 (little-endian). A read may
// end inside a record; its bytes wait for the rest. Bytes that start no record (an
// unknown tag, or an event type the tag never carries) are skipped one at a time
// until a record starts again; the first such loss of a stream is logged.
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
    void clear();
    // Bytes skipped since the last clear() while out of step.
    qint64 skippedBytes() const { return m_skipped; }

    static uiohook_event decodeEvent(const char *data);
    // The inverse, for the tests' stand-in helper and records made in tests.
    static QByteArray encode(qint32 tag, const uiohook_event &event);

private:
    static bool startsRecord(const char *data);

    QByteArray m_pending;
    qint64 m_skipped = 0;
    bool m_lossLogged = false;
};
