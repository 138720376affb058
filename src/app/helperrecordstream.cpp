#include "app/helperrecordstream.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace {

template <typename T> T le(const char *data, int offset)
{
    return qFromLittleEndian<T>(data + offset);
}

template <typename T> void putLe(char *data, int offset, T value)
{
    qToLittleEndian<T>(value, data + offset);
}

} // namespace

void HelperRecordStream::clear()
{
    m_pending.clear();
    m_skipped = 0;
    m_lossLogged = false;
}

bool HelperRecordStream::startsRecord(const char *data)
{
    const qint32 tag = qFromBigEndian<qint32>(data);
    const quint32 type = le<quint32>(data, 4);
    if (tag == keyTag)
        return type >= EVENT_KEY_TYPED && type <= EVENT_KEY_RELEASED;
    if (tag == mouseTag)
        return type >= EVENT_MOUSE_CLICKED && type <= EVENT_MOUSE_WHEEL;
    return false;
}

QVector<HelperRecordStream::Record> HelperRecordStream::feed(const QByteArray &bytes)
{
    m_pending.append(bytes);
    QVector<Record> records;
    records.reserve(m_pending.size() / recordSize);
    int at = 0;
    while (m_pending.size() - at >= recordSize) {
        const char *p = m_pending.constData() + at;
        if (!startsRecord(p)) {
            if (!m_lossLogged) {
                m_lossLogged = true;
                qWarning().noquote()
                    << QStringLiteral("wayland helper: unknown record tag 0x%1, skipping "
                                      "to the next record")
                           .arg(qFromBigEndian<quint32>(p), 8, 16, QLatin1Char('0'));
            }
            ++at;
            ++m_skipped;
            continue;
        }
        Record r;
        r.tag = qFromBigEndian<qint32>(p);
        r.event = decodeEvent(p + 4);
        records.append(r);
        at += recordSize;
    }
    m_pending.remove(0, at);
    return records;
}

uiohook_event HelperRecordStream::decodeEvent(const char *d)
{
    uiohook_event e{};
    // A type outside the library's range reads as 0, which no handler takes.
    const quint32 type = le<quint32>(d, 0);
    e.type =
        static_cast<event_type>(type >= EVENT_HOOK_ENABLED && type <= EVENT_MOUSE_WHEEL ? type : 0);
    e.time = le<quint64>(d, 8);
    e.mask = le<quint16>(d, 16);
    e.reserved = le<quint16>(d, 18);
    if (e.type == EVENT_MOUSE_WHEEL) {
        e.data.wheel.clicks = le<quint16>(d, 20);
        e.data.wheel.x = le<qint16>(d, 22);
        e.data.wheel.y = le<qint16>(d, 24);
        e.data.wheel.type = quint8(d[26]);
        e.data.wheel.amount = le<quint16>(d, 28);
        e.data.wheel.rotation = le<qint16>(d, 30);
        e.data.wheel.direction = quint8(d[32]);
    } else if (e.type >= EVENT_MOUSE_CLICKED && e.type <= EVENT_MOUSE_DRAGGED) {
        e.data.mouse.button = le<quint16>(d, 20);
        e.data.mouse.clicks = le<quint16>(d, 22);
        e.data.mouse.x = le<qint16>(d, 24);
        e.data.mouse.y = le<qint16>(d, 26);
    } else {
        e.data.keyboard.keycode = le<quint16>(d, 20);
        e.data.keyboard.rawcode = le<quint16>(d, 22);
        e.data.keyboard.keychar = le<quint16>(d, 24);
    }
    return e;
}

QByteArray HelperRecordStream::encode(qint32 tag, const uiohook_event &e)
{
    char bytes[recordSize] = {};
    qToBigEndian<qint32>(tag, bytes);
    char *d = bytes + 4;
    putLe<quint32>(d, 0, quint32(e.type));
    putLe<quint64>(d, 8, e.time);
    putLe<quint16>(d, 16, e.mask);
    putLe<quint16>(d, 18, e.reserved);
    if (e.type == EVENT_MOUSE_WHEEL) {
        putLe<quint16>(d, 20, e.data.wheel.clicks);
        putLe<qint16>(d, 22, e.data.wheel.x);
        putLe<qint16>(d, 24, e.data.wheel.y);
        d[26] = char(e.data.wheel.type);
        putLe<quint16>(d, 28, e.data.wheel.amount);
        putLe<qint16>(d, 30, e.data.wheel.rotation);
        d[32] = char(e.data.wheel.direction);
    } else if (e.type >= EVENT_MOUSE_CLICKED && e.type <= EVENT_MOUSE_DRAGGED) {
        putLe<quint16>(d, 20, e.data.mouse.button);
        putLe<quint16>(d, 22, e.data.mouse.clicks);
        putLe<qint16>(d, 24, e.data.mouse.x);
        putLe<qint16>(d, 26, e.data.mouse.y);
    } else {
        putLe<quint16>(d, 20, e.data.keyboard.keycode);
        putLe<quint16>(d, 22, e.data.keyboard.rawcode);
        putLe<quint16>(d, 24, e.data.keyboard.keychar);
    }
    return QByteArray(bytes, recordSize);
}
