#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QSysInfo>
#include <QVector>

// Numerator and denominator of an unsigned EXIF RATIONAL.
using QExifURational = QPair<quint32, quint32>;

// One EXIF tag value of one of the kinds this program writes and reads back:
// ASCII text, SHORT and LONG numbers, unsigned RATIONALs and UNDEFINED bytes.
class QExifValue
{
public:
    enum Type
    {
        Invalid = 0,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        Undefined = 7
    };

    QExifValue() = default;
    // The text as ASCII (other characters become '?') with a terminating zero.
    explicit QExifValue(const QString &text);
    // "yyyy:MM:dd HH:mm:ss" in the date-time's own time spec, with a terminating zero.
    explicit QExifValue(const QDateTime &dateTime);
    explicit QExifValue(quint16 value);
    explicit QExifValue(quint32 value);
    explicit QExifValue(const QExifURational &value);
    // ASCII bytes as found in a file; the value ends at the first zero byte.
    static QExifValue fromAscii(const QByteArray &bytes);
    static QExifValue fromUndefined(const QByteArray &bytes);
    // A value as stored in TIFF data: `count` items of `type` in `bytes`, which
    // holds at least count * typeSize(type) bytes. Null for other types or too few bytes.
    static QExifValue fromData(quint16 type, quint32 count, const QByteArray &bytes,
                               QSysInfo::Endian order);
    // Bytes per item of a type this class holds; 0 for the others.
    static int typeSize(quint16 type);

    bool isNull() const { return m_type == Invalid; }
    Type type() const { return m_type; }
    // Number of items; for ASCII the bytes with the terminating zero.
    int count() const;
    // The bytes as written into TIFF data of the given byte order.
    QByteArray data(QSysInfo::Endian order = QSysInfo::ByteOrder) const;
    QString toString() const { return m_type == Ascii ? QString::fromLatin1(m_bytes) : QString(); }
    // A null date-time unless the text is "yyyy:MM:dd HH:mm:ss".
    QDateTime toDateTime() const;
    // Item `i` of a SHORT or LONG value, else 0.
    quint32 toLong(int i = 0) const;
    // Item `i` of a RATIONAL value, else 0/0.
    QExifURational toRational(int i = 0) const;
    // The bytes of an UNDEFINED value.
    QByteArray toByteArray() const { return m_type == Undefined ? m_bytes : QByteArray(); }

    bool operator==(const QExifValue &other) const
    {
        return m_type == other.m_type && m_bytes == other.m_bytes && m_numbers == other.m_numbers;
    }
    bool operator!=(const QExifValue &other) const { return !(*this == other); }

private:
    Type m_type = Invalid;
    QByteArray m_bytes;         // ASCII (without its zero) and UNDEFINED
    QVector<quint32> m_numbers; // SHORT, LONG; RATIONAL as numerator, denominator pairs
};
