#include "kits/qexifimageheader.h"

#include "kits/jpegsegments.h"

#include <QBuffer>
#include <QDataStream>
#include <QSet>
#include <QVector>
#include <QtEndian>

#include <algorithm>

namespace {
const quint16 exifIfdPointer = 0x8769;
const quint16 gpsIfdPointer = 0x8825;
const quint16 interoperabilityIfdPointer = 0xA005;
const quint16 typeLong = 4;

// Offsets to other IFDs mean nothing once the TIFF data is written anew.
bool isIfdPointer(quint16 tag)
{
    return tag == exifIfdPointer || tag == gpsIfdPointer || tag == interoperabilityIfdPointer;
}

struct Entry
{
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray data; // the value's bytes, or empty for the EXIF IFD pointer
    QByteArray raw;  // an entry kept as it was read: its 12 bytes
};

int ifdSize(int entries)
{
    return 2 + 12 * entries + 4;
}

// Out-of-line bytes of an IFD's entries, each starting on a word boundary.
int valuesSize(const QVector<Entry> &entries)
{
    int size = 0;
    for (const Entry &e : entries) {
        if (e.data.size() > 4)
            size += e.data.size() + (e.data.size() & 1);
    }
    return size;
}

QVector<Entry> entriesOf(const QMap<quint16, QExifValue> &values, QSysInfo::Endian order)
{
    QVector<Entry> entries;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        entries.append({it.key(), quint16(it.value().type()), quint32(it.value().count()),
                        it.value().data(order), QByteArray()});
    }
    return entries;
}

// Writes one IFD at `offset`, its values right after it.
void writeIfd(QDataStream &out, QVector<Entry> entries, quint32 offset, quint32 exifOffset,
              quint32 nextIfd = 0)
{
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    quint32 valueOffset = offset + quint32(ifdSize(entries.size()));
    out << quint16(entries.size());
    QByteArray values;
    for (const Entry &e : entries) {
        if (!e.raw.isEmpty()) {
            out.writeRawData(e.raw.constData(), e.raw.size());
            continue;
        }
        out << e.tag << e.type << e.count;
        if (e.tag == exifIfdPointer && e.type == typeLong) {
            out << exifOffset;
        } else if (e.data.size() <= 4) {
            QByteArray inline4 = e.data;
            inline4.append(QByteArray(4 - inline4.size(), '\0'));
            out.writeRawData(inline4.constData(), 4);
        } else {
            out << valueOffset;
            QByteArray padded = e.data;
            if (padded.size() & 1)
                padded.append('\0');
            values += padded;
            valueOffset += quint32(padded.size());
        }
    }
    out << nextIfd; // 0: no next IFD, no thumbnail
    out.writeRawData(values.constData(), values.size());
}

class TiffReader
{
public:
    TiffReader(const QByteArray &data, QSysInfo::Endian order)
        : m_d(reinterpret_cast<const uchar *>(data.constData())), m_size(quint32(data.size())),
          m_order(order), m_bigEndian(order == QSysInfo::BigEndian), m_data(data)
    {
    }
    bool fits(quint64 offset, quint64 length) const { return offset + length <= m_size; }
    quint16 u16(quint32 at) const
    {
        return m_bigEndian ? qFromBigEndian<quint16>(m_d + at)
                           : qFromLittleEndian<quint16>(m_d + at);
    }
    quint32 u32(quint32 at) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(m_d + at)
                           : qFromLittleEndian<quint32>(m_d + at);
    }

    // Reads one IFD's values; `pointer` receives the EXIF IFD offset when present.
    bool readIfd(quint32 offset, QMap<quint16, QExifValue> *values, quint32 *pointer) const
    {
        if (!fits(offset, 2))
            return false;
        const quint32 count = u16(offset);
        if (!fits(quint64(offset) + 2, quint64(count) * 12))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 at = offset + 2 + i * 12;
            const quint16 tag = u16(at);
            const quint16 type = u16(at + 2);
            const quint32 n = u32(at + 4);
            if (pointer && tag == exifIfdPointer && type == typeLong && n == 1) {
                *pointer = u32(at + 8);
                continue;
            }
            const int itemSize = QExifValue::typeSize(type);
            if (isIfdPointer(tag) || itemSize == 0 || n == 0)
                continue;
            const quint64 length = quint64(n) * quint64(itemSize);
            const quint32 valueAt = length <= 4 ? at + 8 : u32(at + 8);
            if (!fits(valueAt, length))
                continue;
            const QExifValue value =
                QExifValue::fromData(type, n, m_data.mid(int(valueAt), int(length)), m_order);
            if (!value.isNull())
                values->insert(tag, value);
        }
        return true;
    }

    // The 12-byte entries of the IFD at `offset` and its next-IFD offset; empty when it
    // does not fit.
    QVector<QByteArray> rawEntries(quint32 offset, quint32 *next) const
    {
        QVector<QByteArray> entries;
        *next = 0;
        if (!fits(offset, 2))
            return entries;
        const quint32 count = u16(offset);
        if (!fits(quint64(offset) + 2, quint64(count) * 12))
            return entries;
        for (quint32 i = 0; i < count; ++i)
            entries.append(m_data.mid(int(offset + 2 + i * 12), 12));
        const quint32 nextAt = offset + 2 + count * 12;
        if (fits(nextAt, 4))
            *next = u32(nextAt);
        return entries;
    }

private:
    const uchar *m_d;
    quint32 m_size;
    QSysInfo::Endian m_order;
    bool m_bigEndian;
    const QByteArray &m_data;
};

// Entries of one IFD written over read data: entries of tags whose value is unchanged,
// and of tags this header does not hold, stay as read; set values are written anew.
QVector<Entry> mergedEntries(const QVector<QByteArray> &raw, const QMap<quint16, QExifValue> &now,
                             const QMap<quint16, QExifValue> &read, QSysInfo::Endian order)
{
    QVector<Entry> entries;
    QSet<quint16> kept;
    for (const QByteArray &bytes : raw) {
        const quint16 tag = order == QSysInfo::BigEndian
                                ? qFromBigEndian<quint16>(bytes.constData())
                                : qFromLittleEndian<quint16>(bytes.constData());
        if (tag == exifIfdPointer || kept.contains(tag))
            continue;
        const bool unchanged =
            read.contains(tag) ? now.value(tag) == read.value(tag) : !now.contains(tag);
        if (!unchanged)
            continue;
        kept.insert(tag);
        entries.append({tag, 0, 0, QByteArray(), bytes});
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!kept.contains(it.key()))
            entries.append({it.key(), quint16(it.value().type()), quint32(it.value().count()),
                            it.value().data(order), QByteArray()});
    }
    return entries;
}
} // namespace

void QExifImageHeader::clear()
{
    m_image.clear();
    m_exif.clear();
    m_source.clear();
    m_readImage.clear();
    m_readExif.clear();
}

void QExifImageHeader::setValue(ImageTag tag, const QExifValue &value)
{
    if (value.isNull() || value.count() == 0)
        m_image.remove(tag);
    else
        m_image.insert(tag, value);
}

void QExifImageHeader::setValue(ExifExtendedTag tag, const QExifValue &value)
{
    if (value.isNull() || value.count() == 0)
        m_exif.remove(tag);
    else
        m_exif.insert(tag, value);
}

qint64 QExifImageHeader::write(QIODevice *device) const
{
    QVector<Entry> image = entriesOf(m_image, m_byteOrder);
    const QVector<Entry> exif = entriesOf(m_exif, m_byteOrder);
    if (!exif.isEmpty())
        image.append({exifIfdPointer, typeLong, 1, QByteArray(), QByteArray()});

    const quint32 imageOffset = 8;
    quint32 exifOffset = imageOffset + quint32(ifdSize(image.size()) + valuesSize(image));
    exifOffset += exifOffset & 1;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    const bool big = m_byteOrder == QSysInfo::BigEndian;
    out.setByteOrder(big ? QDataStream::BigEndian : QDataStream::LittleEndian);
    out.writeRawData(big ? "MM" : "II", 2);
    out << quint16(42) << imageOffset;
    writeIfd(out, image, imageOffset, exifOffset);
    if (!exif.isEmpty()) {
        if (quint32(buffer.pos()) < exifOffset)
            out << quint8(0);
        writeIfd(out, exif, exifOffset, 0);
    }
    buffer.close();
    return device->write(bytes) == bytes.size() ? bytes.size() : -1;
}

bool QExifImageHeader::read(const QByteArray &tiff)
{
    clear();
    if (tiff.size() < 8)
        return false;
    bool big;
    if (tiff.startsWith("II"))
        big = false;
    else if (tiff.startsWith("MM"))
        big = true;
    else
        return false;
    TiffReader reader(tiff, big ? QSysInfo::BigEndian : QSysInfo::LittleEndian);
    if (reader.u16(2) != 42)
        return false;
    quint32 pointer = 0;
    QMap<quint16, QExifValue> image, exif;
    if (!reader.readIfd(reader.u32(4), &image, &pointer))
        return false;
    if (pointer && !reader.readIfd(pointer, &exif, nullptr))
        return false;
    m_byteOrder = big ? QSysInfo::BigEndian : QSysInfo::LittleEndian;
    m_image = image;
    m_exif = exif;
    m_source = tiff;
    m_readImage = image;
    m_readExif = exif;
    return true;
}

qint64 QExifImageHeader::writeOver(QIODevice *device) const
{
    if (m_source.isEmpty())
        return write(device);
    if (m_image == m_readImage && m_exif == m_readExif)
        return device->write(m_source) == m_source.size() ? m_source.size() : -1;
    const bool big = m_source.startsWith("MM");
    const QSysInfo::Endian order = big ? QSysInfo::BigEndian : QSysInfo::LittleEndian;
    const TiffReader reader(m_source, order);
    quint32 next = 0;
    const quint32 oldImage = reader.u32(4);
    const QVector<QByteArray> rawImage = reader.rawEntries(oldImage, &next);
    quint32 oldExif = 0;
    for (const QByteArray &bytes : rawImage) {
        const TiffReader entry(bytes, order);
        if (entry.u16(0) == exifIfdPointer && entry.u16(2) == typeLong && entry.u32(4) == 1)
            oldExif = entry.u32(8);
    }
    quint32 unusedNext = 0;
    const QVector<QByteArray> rawExif =
        oldExif ? reader.rawEntries(oldExif, &unusedNext) : QVector<QByteArray>();

    QVector<Entry> image = mergedEntries(rawImage, m_image, m_readImage, order);
    const QVector<Entry> exif = mergedEntries(rawExif, m_exif, m_readExif, order);
    if (!exif.isEmpty())
        image.append({exifIfdPointer, typeLong, 1, QByteArray(), QByteArray()});

    // The read data stays where it was, so every offset into it still holds.
    const quint32 imageOffset = quint32(m_source.size() + (m_source.size() & 1));
    quint32 exifOffset = imageOffset + quint32(ifdSize(image.size()) + valuesSize(image));
    exifOffset += exifOffset & 1;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setByteOrder(big ? QDataStream::BigEndian : QDataStream::LittleEndian);
    out.writeRawData(m_source.constData(), m_source.size());
    if (m_source.size() & 1)
        out << quint8(0);
    writeIfd(out, image, imageOffset, exifOffset, next);
    if (!exif.isEmpty()) {
        if (quint32(buffer.pos()) < exifOffset)
            out << quint8(0);
        writeIfd(out, exif, exifOffset, 0);
    }
    buffer.close();
    // The header points at the new image IFD.
    QByteArray offset(4, '\0');
    if (big)
        qToBigEndian<quint32>(imageOffset, offset.data());
    else
        qToLittleEndian<quint32>(imageOffset, offset.data());
    bytes.replace(4, 4, offset);
    return device->write(bytes) == bytes.size() ? bytes.size() : -1;
}

bool QExifImageHeader::loadFromJpeg(const QByteArray &jpeg)
{
    clear();
    JpegSegments segments;
    if (!segments.parse(jpeg))
        return false;
    return read(segments.exifTiffData());
}
