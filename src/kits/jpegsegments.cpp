#include "kits/jpegsegments.h"

namespace {
const quint8 SOI = 0xD8;
const quint8 EOI = 0xD9;
const quint8 SOS = 0xDA;
const quint8 APP0 = 0xE0;
const quint8 APP1 = 0xE1;

bool isRestart(quint8 marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isStartOfFrame(quint8 marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

quint16 be16(const QByteArray &b, int at)
{
    return quint16((uchar(b.at(at)) << 8) | uchar(b.at(at + 1)));
}
} // namespace

const QByteArray &JpegSegments::exifPrefix()
{
    static const QByteArray prefix("Exif\0\0", 6);
    return prefix;
}

bool JpegSegment::isExif() const
{
    return marker == APP1 && payloadSize >= JpegSegments::exifPrefix().size() &&
           bytes.mid(payloadOffset, JpegSegments::exifPrefix().size()) ==
               JpegSegments::exifPrefix();
}

bool JpegSegments::markerHasLength(quint8 marker)
{
    return !(marker == SOI || marker == EOI || isRestart(marker) || marker == 0x01);
}

bool JpegSegments::parse(const QByteArray &data)
{
    m_segments.clear();
    m_trailer.clear();
    const auto *d = reinterpret_cast<const quint8 *>(data.constData());
    const int size = data.size();
    if (size < 2 || d[0] != 0xFF || d[1] != SOI)
        return false;

    JpegSegment soi;
    soi.marker = SOI;
    soi.bytes = data.left(2);
    m_segments.append(soi);

    int pos = 2;
    while (pos < size) {
        const int start = pos;
        if (d[pos] != 0xFF)
            return false;
        while (pos < size && d[pos] == 0xFF) // fill bytes before the marker
            ++pos;
        if (pos >= size || d[pos] == 0x00)
            return false;
        JpegSegment seg;
        seg.marker = d[pos++];
        if (markerHasLength(seg.marker)) {
            if (size - pos < 2)
                return false;
            const int length = (d[pos] << 8) | d[pos + 1];
            if (length < 2 || length > size - pos)
                return false;
            seg.hasLength = true;
            seg.payloadOffset = pos + 2 - start;
            seg.payloadSize = length - 2;
            pos += length;
            if (seg.marker == SOS) {
                // Entropy-coded data runs to the first marker that is neither a
                // stuffed zero nor a restart marker; restarts stay inside it.
                seg.entropyOffset = pos - start;
                int e = pos;
                while (e < size) {
                    if (d[e] == 0xFF && e + 1 < size && d[e + 1] != 0x00 && !isRestart(d[e + 1]))
                        break;
                    ++e;
                }
                pos = e;
            }
        }
        seg.bytes = data.mid(start, pos - start);
        m_segments.append(seg);
        if (seg.marker == EOI) {
            m_trailer = data.mid(pos);
            break;
        }
    }
    return true;
}

QByteArray JpegSegments::toByteArray() const
{
    QByteArray out;
    for (const JpegSegment &seg : m_segments)
        out += seg.bytes;
    out += m_trailer;
    return out;
}

QByteArray JpegSegments::exifTiffData() const
{
    for (const JpegSegment &seg : m_segments) {
        if (seg.isExif())
            return seg.payload().mid(exifPrefix().size());
    }
    return {};
}

QSize JpegSegments::frameSize() const
{
    for (const JpegSegment &seg : m_segments) {
        if (!isStartOfFrame(seg.marker) || !seg.hasLength)
            continue;
        // Sample precision, then height and width.
        if (seg.payloadSize < 5)
            return {};
        const QByteArray p = seg.payload();
        const QSize size(be16(p, 3), be16(p, 1));
        return size.width() > 0 && size.height() > 0 ? size : QSize();
    }
    return {};
}

bool JpegSegments::jfifDensity(JfifDensity *density) const
{
    static const QByteArray jfif("JFIF\0", 5);
    for (const JpegSegment &seg : m_segments) {
        if (seg.marker == SOS)
            break;
        // "JFIF\0", version (2 bytes), units, x and y density.
        if (seg.marker != APP0 || seg.payloadSize < 12)
            continue;
        const QByteArray p = seg.payload();
        if (!p.startsWith(jfif))
            continue;
        density->units = quint8(p.at(7));
        density->x = be16(p, 8);
        density->y = be16(p, 10);
        return true;
    }
    return false;
}
