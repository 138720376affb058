#include "kits/qexifvalue.h"

namespace {
const QString dateTimeFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");
}

QExifValue::QExifValue(const QString &text) : m_type(Ascii)
{
    m_text.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        m_text.append(u > 0 && u < 128 ? char(u) : '?');
    }
}

QExifValue::QExifValue(const QDateTime &dateTime)
    : QExifValue(dateTime.isValid() ? dateTime.toString(dateTimeFormat) : QString())
{
}

QExifValue QExifValue::fromAscii(const QByteArray &bytes)
{
    QExifValue value;
    value.m_type = Ascii;
    const int end = bytes.indexOf('\0');
    value.m_text = end < 0 ? bytes : bytes.left(end);
    return value;
}

QByteArray QExifValue::data() const
{
    if (m_type != Ascii)
        return {};
    QByteArray bytes = m_text;
    bytes.append('\0');
    return bytes;
}

QDateTime QExifValue::toDateTime() const
{
    if (m_type != Ascii || m_text.size() != dateTimeFormat.size())
        return {};
    return QDateTime::fromString(QString::fromLatin1(m_text), dateTimeFormat);
}
