#include "kits/qexifvalue.h"

#include <QtEndian>

namespace {
const QString dateTimeFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");

void append16(QByteArray *out, quint16 v, bool big)
{
    uchar b[2];
    if (big)
        qToBigEndian(v, b);
    else
        qToLittleEndian(v, b);
    out->append(reinterpret_cast<const char *>(b), 2);
}

void append32(QByteArray *out, quint32 v, bool big)
{
    uchar b[4];
    if (big)
        qToBigEndian(v, b);
    else
        qToLittleEndian(v, b);
    out->append(reinterpret_cast<const char *>(b), 4);
}
} // namespace

QExifValue::QExifValue(const QString &text) : m_type(Ascii)
{
    m_bytes.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        m_bytes.append(u > 0 && u < 128 ? char(u) : '?');
    }
}

QExifValue::QExifValue(const QDateTime &dateTime)
    : QExifValue(dateTime.isValid() ? dateTime.toString(dateTimeFormat) : QString())
{
}

QExifValue::QExifValue(quint16 value) : m_type(Short), m_numbers{value} {}

QExifValue::QExifValue(quint32 value) : m_type(Long), m_numbers{value} {}

QExifValue::QExifValue(const QExifURational &value)
    : m_type(Rational), m_numbers{value.first, value.second}
{
}

QExifValue QExifValue::fromAscii(const QByteArray &bytes)
{
    QExifValue value;
    value.m_type = Ascii;
    const int end = bytes.indexOf('\0');
    value.m_bytes = end < 0 ? bytes : bytes.left(end);
    return value;
}

QExifValue QExifValue::fromUndefined(const QByteArray &bytes)
{
    QExifValue value;
    value.m_type = Undefined;
    value.m_bytes = bytes;
    return value;
}

int QExifValue::typeSize(quint16 type)
{
    switch (type) {
    case Ascii:
    case Undefined:
        return 1;
    case Short:
        return 2;
    case Long:
        return 4;
    case Rational:
        return 8;
    default:
        return 0;
    }
}

QExifValue QExifValue::fromData(quint16 type, quint32 count, const QByteArray &bytes,
                                QSysInfo::Endian order)
{
    const int size = typeSize(type);
    if (size == 0 || quint64(count) * quint64(size) > quint64(bytes.size()))
        return {};
    if (type == Ascii)
        return fromAscii(bytes.left(int(count)));
    if (type == Undefined)
        return fromUndefined(bytes.left(int(count)));
    const bool big = order == QSysInfo::BigEndian;
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    QExifValue value;
    value.m_type = Type(type);
    const int items = type == Rational ? int(count) * 2 : int(count);
    const int step = type == Short ? 2 : 4;
    value.m_numbers.reserve(items);
    for (int i = 0; i < items; ++i) {
        const uchar *p = d + i * step;
        if (step == 2)
            value.m_numbers.append(big ? qFromBigEndian<quint16>(p)
                                       : qFromLittleEndian<quint16>(p));
        else
            value.m_numbers.append(big ? qFromBigEndian<quint32>(p)
                                       : qFromLittleEndian<quint32>(p));
    }
    return value;
}

int QExifValue::count() const
{
    switch (m_type) {
    case Ascii:
        return m_bytes.size() + 1;
    case Undefined:
        return m_bytes.size();
    case Short:
    case Long:
        return m_numbers.size();
    case Rational:
        return m_numbers.size() / 2;
    default:
        return 0;
    }
}

QByteArray QExifValue::data(QSysInfo::Endian order) const
{
    const bool big = order == QSysInfo::BigEndian;
    QByteArray bytes;
    switch (m_type) {
    case Ascii:
        bytes = m_bytes;
        bytes.append('\0');
        break;
    case Undefined:
        bytes = m_bytes;
        break;
    case Short:
        for (quint32 n : m_numbers)
            append16(&bytes, quint16(n), big);
        break;
    case Long:
    case Rational:
        for (quint32 n : m_numbers)
            append32(&bytes, n, big);
        break;
    default:
        break;
    }
    return bytes;
}

QDateTime QExifValue::toDateTime() const
{
    if (m_type != Ascii || m_bytes.size() != dateTimeFormat.size())
        return {};
    return QDateTime::fromString(QString::fromLatin1(m_bytes), dateTimeFormat);
}

quint32 QExifValue::toLong(int i) const
{
    if ((m_type != Short && m_type != Long) || i < 0 || i >= m_numbers.size())
        return 0;
    return m_numbers.at(i);
}

QExifURational QExifValue::toRational(int i) const
{
    if (m_type != Rational || i < 0 || i >= count())
        return {0, 0};
    return {m_numbers.at(2 * i), m_numbers.at(2 * i + 1)};
}
