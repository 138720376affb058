#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One EXIF tag value. Only ASCII values are held: the tags this program writes
// and reads back (Software, DateTimeOriginal) are text.
class QExifValue
{
public:
    enum Type
    {
        Invalid = 0,
        Ascii = 2
    };

    QExifValue() = default;
    // The text as ASCII (other characters become '?') with a terminating zero.
    explicit QExifValue(const QString &text);
    // "yyyy:MM:dd HH:mm:ss" in the date-time's own time spec, with a terminating zero.
    explicit QExifValue(const QDateTime &dateTime);
    // ASCII bytes as found in a file; the value ends at the first zero byte.
    static QExifValue fromAscii(const QByteArray &bytes);

    bool isNull() const { return m_type == Invalid; }
    Type type() const { return m_type; }
    // Number of ASCII bytes, the terminating zero included.
    int count() const { return m_type == Ascii ? m_text.size() + 1 : 0; }
    // The bytes as written into the TIFF data.
    QByteArray data() const;
    QString toString() const { return QString::fromLatin1(m_text); }
    // A null date-time unless the text is "yyyy:MM:dd HH:mm:ss".
    QDateTime toDateTime() const;

    bool operator==(const QExifValue &other) const
    {
        return m_type == other.m_type && m_text == other.m_text;
    }
    bool operator!=(const QExifValue &other) const { return !(*this == other); }

private:
    Type m_type = Invalid;
    QByteArray m_text;
};
