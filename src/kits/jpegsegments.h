#pragma once

#include <QByteArray>
#include <QSize>
#include <QVector>

// One segment of a JPEG file as found: its fill bytes, marker, length and payload,
// and after a start-of-scan the entropy-coded data up to the next marker.
struct JpegSegment
{
    quint8 marker = 0; // the byte after 0xFF
    QByteArray bytes;
    int payloadOffset = 0; // within bytes
    int payloadSize = 0;
    int entropyOffset = 0; // within bytes; start-of-scan only
    bool hasLength = false;

    QByteArray payload() const { return bytes.mid(payloadOffset, payloadSize); }
    int entropySize() const { return entropyOffset > 0 ? bytes.size() - entropyOffset : 0; }
    // An APP1 segment holding EXIF data ("Exif" and two zero bytes); XMP and other
    // APP1 segments are not.
    bool isExif() const;
};

// Pixel density of a JFIF header: units 1 for dots per inch, 2 for dots per
// centimetre, 0 when the two numbers give only the pixel aspect ratio.
struct JfifDensity
{
    quint8 units = 0;
    quint16 x = 0;
    quint16 y = 0;
};

// The segment list of a JPEG file. Parsing checks every length against the bytes
// that remain; writing the list back gives the input byte for byte.
class JpegSegments
{
public:
    // False for data that does not start with SOI or whose structure is broken.
    bool parse(const QByteArray &data);

    const QVector<JpegSegment> &segments() const { return m_segments; }
    // Bytes after the end-of-image marker.
    const QByteArray &trailer() const { return m_trailer; }
    QByteArray toByteArray() const;

    // Every marker but SOI, EOI, RSTn and TEM carries a length.
    static bool markerHasLength(quint8 marker);
    // The payload of the first EXIF segment without its "Exif\0\0" prefix.
    QByteArray exifTiffData() const;
    // Width and height from the first start-of-frame segment; invalid when there
    // is none, it is too short or a dimension is 0 (height given later by DNL).
    QSize frameSize() const;
    // The density of a JFIF APP0 segment before the first scan; false without one.
    bool jfifDensity(JfifDensity *density) const;

    static const QByteArray &exifPrefix();

private:
    QVector<JpegSegment> m_segments;
    QByteArray m_trailer;
};
