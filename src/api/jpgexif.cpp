#include "api/jpgexif.h"

#include "kits/qexifimageheader.h"

JpgExif JpgExif::fromJpeg(const QByteArray &bytes)
{
    JpgExif exif;
    if (bytes.size() <= 10 || !bytes.startsWith("\xFF\xD8"))
        return exif;
    QExifImageHeader header;
    if (!header.loadFromJpeg(bytes))
        return exif;
    if (header.contains(QExifImageHeader::Software))
        exif.software = header.value(QExifImageHeader::Software).toString();
    if (header.contains(QExifImageHeader::DateTimeOriginal)) {
        // EXIF writes "yyyy:MM:dd hh:mm:ss".
        QString text = header.value(QExifImageHeader::DateTimeOriginal).toString();
        text.replace(QLatin1Char(' '), QLatin1Char('.'));
        exif.dateTimeOriginal = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd.hh:mm:ss"));
    }
    return exif;
}
