#pragma once

#include "kits/qexifvalue.h"

#include <QByteArray>
#include <QMap>
#include <QSysInfo>

class QIODevice;

// The TIFF data of an EXIF segment: the image tags (IFD 0) and the EXIF extended
// tags (the EXIF IFD), laid out as the EXIF standard defines; no thumbnail.
class QExifImageHeader
{
public:
    enum ImageTag
    {
        XResolution = 0x011A,
        YResolution = 0x011B,
        ResolutionUnit = 0x0128,
        Software = 0x0131,
        YCbCrPositioning = 0x0213
    };
    enum ExifExtendedTag
    {
        ExifVersion = 0x9000,
        DateTimeOriginal = 0x9003,
        ComponentsConfiguration = 0x9101,
        FlashpixVersion = 0xA000,
        ColorSpace = 0xA001,
        PixelXDimension = 0xA002,
        PixelYDimension = 0xA003
    };

    QExifImageHeader() = default;

    void clear();
    bool isEmpty() const { return m_image.isEmpty() && m_exif.isEmpty(); }
    QSysInfo::Endian byteOrder() const { return m_byteOrder; }
    void setByteOrder(QSysInfo::Endian order) { m_byteOrder = order; }

    bool contains(ImageTag tag) const { return m_image.contains(tag); }
    bool contains(ExifExtendedTag tag) const { return m_exif.contains(tag); }
    QExifValue value(ImageTag tag) const { return m_image.value(tag); }
    QExifValue value(ExifExtendedTag tag) const { return m_exif.value(tag); }
    // Replaces the value held for the tag; a null or empty value removes it.
    void setValue(ImageTag tag, const QExifValue &value);
    void setValue(ExifExtendedTag tag, const QExifValue &value);

    // Writes the TIFF data; returns its size, or -1 when the device refused bytes.
    qint64 write(QIODevice *device) const;
    // The same for data that was read, keeping every byte of it: the image and EXIF IFDs
    // are written anew after it, in its byte order, holding the entries that were not
    // changed as they were (tags of other kinds, other IFDs, the thumbnail and maker
    // notes, whose offsets stay valid), so only the tags set or removed since differ.
    // Unchanged data is written as it was read; without data read, as write() does.
    qint64 writeOver(QIODevice *device) const;
    // Reads TIFF data that begins "II" or "MM". Entries are bounded by the data;
    // values of the kinds QExifValue holds are kept, others and the IFD pointers
    // skipped. False (and empty) when the header or an IFD does not fit.
    bool read(const QByteArray &tiff);
    // Reads the first EXIF segment of a JPEG file.
    bool loadFromJpeg(const QByteArray &jpeg);

private:
    QSysInfo::Endian m_byteOrder = QSysInfo::ByteOrder;
    // The data read and the values it gave, for write().
    QByteArray m_source;
    QMap<quint16, QExifValue> m_readImage;
    QMap<quint16, QExifValue> m_readExif;
    QMap<quint16, QExifValue> m_image;
    QMap<quint16, QExifValue> m_exif;
};
