#include "app/jpegexif.h"

#include "app/globals.h"
#include "kits/jpegsegments.h"
#include "kits/qexifimageheader.h"

#include <QBuffer>
#include <QDebug>
#include <QFileDevice>
#include <QHash>

namespace {
const quint8 SOI = 0xD8;
const quint8 EOI = 0xD9;
const quint8 SOS = 0xDA;
const quint8 APP0 = 0xE0;

QString segmentName(quint8 marker)
{
    static const QHash<quint8, QString> names{
        {0xC0, QStringLiteral("SOF0")}, {0xC2, QStringLiteral("SOF2")},
        {0xC4, QStringLiteral("DHT")},  {0xDB, QStringLiteral("DQT")},
        {0xDD, QStringLiteral("DRI")},  {0xFE, QStringLiteral("COM")}};
    const auto it = names.constFind(marker);
    if (it != names.constEnd())
        return *it;
    if (marker >= 0xE0 && marker <= 0xEF)
        return QStringLiteral("APP%1").arg(marker - 0xE0);
    return QStringLiteral("0xFF%1").arg(marker, 2, 16, QLatin1Char('0'));
}

void logSegment(const JpegSegment &seg)
{
    const int id = 0xFF00 | seg.marker;
    const QString hex = QString::number(id, 16);
    if (seg.marker == SOI || seg.marker == EOI) {
        qInfo().noquote() << QStringLiteral(
                                 "JPEG::%1 segment detected, segmentId %2 (0x%3), no payload")
                                 .arg(seg.marker == SOI ? QStringLiteral("SOI")
                                                        : QStringLiteral("EOI"))
                                 .arg(id)
                                 .arg(hex);
    } else if (!seg.hasLength) {
        qInfo().noquote() << QStringLiteral(
                                 "JPEG::RST%1 segment detected, segmentId %2 (0x%3), no payload")
                                 .arg(id - 0xFFD0)
                                 .arg(id)
                                 .arg(hex);
    } else {
        const QString name = seg.marker == SOS ? QStringLiteral("SOS") : segmentName(seg.marker);
        qInfo().noquote() << QStringLiteral("JPEG::%1 segment detected, segmentId %2 (0x%3), %4B")
                                 .arg(name)
                                 .arg(id)
                                 .arg(hex)
                                 .arg(seg.payloadSize + 2);
        if (seg.marker == SOS)
            qInfo() << seg.entropySize() << "bytes of entropy-coded data";
    }
}

// Besides the two stamped tags, the header carries what the EXIF standard requires
// of a compressed image: resolution, YCbCr positioning, versions, colour space,
// component layout and the pixel size of the frame.
QByteArray exifSegment(const JpegSegments &jpeg, const QDateTime &when, const QString &software,
                       bool *ok)
{
    QExifImageHeader header;
    header.setValue(QExifImageHeader::DateTimeOriginal, QExifValue(when));
    header.setValue(QExifImageHeader::Software, QExifValue(software));

    JfifDensity density;
    const bool physical = jpeg.jfifDensity(&density) &&
                          (density.units == 1 || density.units == 2) && density.x > 0 &&
                          density.y > 0;
    const quint32 xDpu = physical ? density.x : 72;
    const quint32 yDpu = physical ? density.y : 72;
    // Resolution units: 2 inches, 3 centimetres.
    const quint16 unit = physical ? quint16(density.units + 1) : quint16(2);
    header.setValue(QExifImageHeader::XResolution, QExifValue(QExifURational(xDpu, 1)));
    header.setValue(QExifImageHeader::YResolution, QExifValue(QExifURational(yDpu, 1)));
    header.setValue(QExifImageHeader::ResolutionUnit, QExifValue(unit));
    header.setValue(QExifImageHeader::YCbCrPositioning, QExifValue(quint16(1))); // centred

    header.setValue(QExifImageHeader::ExifVersion, QExifValue::fromUndefined("0232"));
    header.setValue(QExifImageHeader::FlashpixVersion, QExifValue::fromUndefined("0100"));
    header.setValue(QExifImageHeader::ColorSpace, QExifValue(quint16(1))); // sRGB
    header.setValue(QExifImageHeader::ComponentsConfiguration,
                    QExifValue::fromUndefined(QByteArray("\x01\x02\x03\x00", 4))); // Y Cb Cr
    // Without a usable frame header there is no size to tell, rather than a wrong one.
    const QSize frame = jpeg.frameSize();
    if (frame.isValid()) {
        header.setValue(QExifImageHeader::PixelXDimension, QExifValue(quint16(frame.width())));
        header.setValue(QExifImageHeader::PixelYDimension, QExifValue(quint16(frame.height())));
    }
    QBuffer tiff;
    *ok = tiff.open(QIODevice::WriteOnly) && header.write(&tiff) > 0;
    tiff.close();
    const QByteArray payload = JpegSegments::exifPrefix() + tiff.data();
    *ok = *ok && payload.size() + 2 <= 0xFFFF;
    QByteArray seg("\xFF\xE1", 2);
    seg.append(char((payload.size() + 2) >> 8));
    seg.append(char((payload.size() + 2) & 0xFF));
    return seg + payload;
}

bool hasScan(const JpegSegments &jpeg)
{
    for (const JpegSegment &seg : jpeg.segments()) {
        if (seg.marker == SOS)
            return true;
    }
    return false;
}

// A shorter image leaves no stale bytes of the old one behind it.
void truncateTo(QIODevice *device, qint64 size)
{
    if (auto *buffer = qobject_cast<QBuffer *>(device))
        buffer->buffer().resize(int(size));
    else if (auto *file = qobject_cast<QFileDevice *>(device))
        file->resize(size);
}
} // namespace

QString exifSoftwareText()
{
    return QStringLiteral("Tavo %1").arg(Globals::versionAndOs());
}

void stampJpegExif(QIODevice *device, const QDateTime &when, const QString &software)
{
    if (!device->open(QIODevice::ReadWrite)) {
        qWarning() << "jpgExif not open";
        return;
    }
    rewriteJpegExif(device, when, software);
}

bool rewriteJpegExif(QIODevice *device, const QDateTime &when, const QString &software)
{
    if (device->isSequential() || !device->seek(0))
        return false;
    const QByteArray original = device->readAll();
    device->seek(0);
    JpegSegments jpeg;
    if (!jpeg.parse(original) || !hasScan(jpeg))
        return false;

    const QVector<JpegSegment> &segments = jpeg.segments();
    bool exifPresent = false;
    for (const JpegSegment &seg : segments) {
        logSegment(seg);
        exifPresent = exifPresent || seg.isExif();
    }
    if (segments.size() > 1 && segments.at(1).marker == APP0)
        qInfo() << "detected JFIF";

    bool ok = false;
    const QByteArray exif = exifSegment(jpeg, when.isValid() ? when : QDateTime::currentDateTime(),
                                        software.isNull() ? exifSoftwareText() : software, &ok);
    if (!ok)
        return false;

    // Without an EXIF segment the new one follows APP0 (JFIF), or SOI when there is none.
    int insertAfter = -1;
    if (!exifPresent) {
        insertAfter = 0;
        for (int i = 0; i < segments.size(); ++i) {
            if (segments.at(i).marker == APP0) {
                insertAfter = i;
                break;
            }
        }
    }

    QByteArray out;
    out.reserve(original.size() + exif.size());
    bool placed = false;
    for (int i = 0; i < segments.size(); ++i) {
        const JpegSegment &seg = segments.at(i);
        if (seg.isExif()) {
            // One EXIF segment in the result, at the place of the first.
            if (!placed) {
                qInfo() << "JPEG: EXIF was present, replacing with new one...";
                out += exif;
                placed = true;
            }
            continue;
        }
        out += seg.bytes;
        if (i == insertAfter) {
            if (seg.marker == APP0)
                qInfo() << "JPEG: no EXIF was present, inserting new one after APP0...";
            else
                qInfo() << "JPEG: no EXIF nor APP0 was present, inserting new one after SOI...";
            out += exif;
        }
    }
    out += jpeg.trailer();

    if (device->write(out) != out.size())
        return false;
    truncateTo(device, out.size());
    return true;
}
