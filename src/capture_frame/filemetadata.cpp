#include "capture_frame/filemetadata.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/jpegexif.h"
#include "capture_frame/metadatawalkers.h"
#include "kits/ffmpegloader.h"
#include "kits/jpegsegments.h"
#include "kits/qexifimageheader.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

const quint8 APP0 = 0xE0;
const quint8 SOS = 0xDA;
const quint8 EOI = 0xD9;
// Captures are far smaller; a bigger file is not read into memory.
constexpr qint64 maxStampedFileSize = 256 * 1024 * 1024;
// The pixel bound of every picture the program decodes.
constexpr qint64 maxPixels = qint64(1) << 26;

QString segmentName(int id)
{
    static const QHash<int, QString> names{{0xFFD8, "SOI"},  {0xFFC0, "SOF0"}, {0xFFC2, "SOF2"},
                                           {0xFFC4, "DHT"},  {0xFFDB, "DQT"},  {0xFFDD, "DRI"},
                                           {0xFFDA, "SOS"},  {0xFFD0, "RST"},  {0xFFE0, "APP"},
                                           {0xFFE1, "EXIF"}, {0xFFFE, "COM"},  {0xFFD9, "EOI"}};
    return names.value(id);
}

void logSegment(const JpegSegment &seg)
{
    const int id = 0xFF00 | seg.marker;
    const QString hex = QString::number(id, 16);
    if (!seg.hasLength) {
        const QString name = seg.marker == 0xD8   ? QStringLiteral("SOI")
                             : seg.marker == 0xD9 ? QStringLiteral("EOI")
                                                  : QStringLiteral("RST%1").arg(id - 0xFFD0);
        qInfo().noquote() << QStringLiteral("JPEG::%1 segment detected, segmentId %2 (0x%3), "
                                            "no payload")
                                 .arg(name)
                                 .arg(id)
                                 .arg(hex);
        return;
    }
    QString name = segmentName(id);
    if (seg.marker >= 0xE0 && seg.marker <= 0xEF)
        name = QStringLiteral("APP%1").arg(id - 0xFFE0);
    else if (name.isEmpty())
        name = QStringLiteral("0x%1").arg(hex);
    qInfo().noquote() << QStringLiteral("JPEG::%1 segment detected, segmentId %2 (0x%3), %4B")
                             .arg(name)
                             .arg(id)
                             .arg(hex)
                             .arg(seg.payloadSize + 2);
    if (seg.marker == SOS)
        qInfo() << seg.entropySize() << "bytes of entropy-coded data";
}

QByteArray serialised(const QExifImageHeader &header, bool *ok)
{
    QBuffer buffer;
    *ok = buffer.open(QIODevice::WriteOnly) && header.writeOver(&buffer) > 0;
    return buffer.data();
}

void truncateTo(QIODevice *device, qint64 size)
{
    if (auto *buffer = qobject_cast<QBuffer *>(device))
        buffer->buffer().resize(int(size));
    else if (auto *file = qobject_cast<QFileDevice *>(device))
        file->resize(size);
}

// The image written again with the text keys; the input when it cannot be decoded.
QByteArray withPngText(const QByteArray &png, const QDateTime &now)
{
    QByteArray input = png;
    QBuffer source(&input);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return png;
    const QImage image = reader.read();
    if (image.isNull()) {
        qInfo() << "PNG: picture not readable, text keys not written:" << reader.errorString();
        return png;
    }
    const QString created = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString comment = ApiConstants::webName() + QLatin1Char(' ') + created;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "png");
    writer.setText(QStringLiteral("CreationTime"), created);
    writer.setText(QStringLiteral("Software"), Globals::productAndVersion());
    writer.setText(QStringLiteral("OS"), Globals::osName());
    writer.setText(QStringLiteral("Comment"), comment);
    if (writer.supportsOption(QImageIOHandler::Description))
        writer.setText(QStringLiteral("Description"), comment);
    if (!writer.write(image)) {
        qInfo() << "PNG: text keys not written:" << writer.errorString();
        return png;
    }
    return target.data();
}

bool stampPng(const QByteArray &png, const QDateTime &now, QByteArray *out)
{
    QExifImageHeader header;
    header.setByteOrder(QSysInfo::LittleEndian);
    fillExifTags(header, now);
    bool ok = false;
    const QByteArray block = serialised(header, &ok);
    if (!ok)
        return false;
    // The original must be a whole PNG before anything of it is rewritten.
    QByteArray checked;
    if (!MetadataWalkers::insertPngExif(png, block, &checked))
        return false;
    return MetadataWalkers::insertPngExif(withPngText(png, now), block, out);
}

bool stampJpeg(const QByteArray &jpeg, const QDateTime &now, QByteArray *out)
{
    QByteArray bytes = jpeg;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!writeJpegExif(&buffer, now))
        return false;
    *out = bytes;
    return true;
}

// Writes the whole stamped copy beside the file and puts it in place only when complete.
bool replaceWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "metadata: cannot write" << path << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "metadata: file left as it was," << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

void fillExifTags(QExifImageHeader &header, const QDateTime &now)
{
    const QDateTime when = now.isValid() ? now : QDateTime::currentDateTime();
    header.setValue(QExifImageHeader::DateTimeOriginal, QExifValue(when));
    header.setValue(QExifImageHeader::Software, QExifValue(exifSoftwareText()));
}

bool writeJpegExif(QIODevice *device, const QDateTime &now)
{
    if (device->isSequential() || !device->seek(0))
        return false;
    const QByteArray original = device->readAll();
    device->seek(0);
    JpegSegments jpeg;
    // A walk that lost its place, or ended before the image did, writes nothing.
    if (!jpeg.parse(original) || jpeg.segments().size() < 2 ||
        jpeg.segments().constLast().marker != EOI) {
        qInfo() << "JPEG: not a whole JPEG, nothing written";
        return false;
    }
    const QVector<JpegSegment> &segments = jpeg.segments();
    if (segments.at(1).marker == APP0)
        qInfo() << "detected JFIF";

    QExifImageHeader header;
    bool hasExif = false;
    for (const JpegSegment &seg : segments) {
        logSegment(seg);
        if (seg.isExif() && !hasExif) {
            hasExif = true;
            // An unreadable block leaves the header empty: the new one holds the two tags.
            if (!header.read(seg.payload().mid(JpegSegments::exifPrefix().size())))
                header.clear();
        }
    }
    if (!hasExif)
        header.setByteOrder(QSysInfo::LittleEndian);
    fillExifTags(header, now);
    bool ok = false;
    const QByteArray payload = JpegSegments::exifPrefix() + serialised(header, &ok);
    if (!ok || payload.size() + 2 > 0xFFFF) {
        qInfo() << "JPEG: EXIF segment cannot be written, nothing written";
        return false;
    }
    QByteArray exif("\xFF\xE1", 2);
    exif.append(char((payload.size() + 2) >> 8));
    exif.append(char((payload.size() + 2) & 0xFF));
    exif += payload;

    QByteArray out;
    out.reserve(original.size() + exif.size());
    bool placed = false;
    for (const JpegSegment &seg : segments) {
        if (seg.isExif()) {
            // One EXIF segment, in the place of the first.
            if (!placed)
                qInfo() << "JPEG: EXIF was present, replacing with new one...";
            if (!placed)
                out += exif;
            placed = true;
            continue;
        }
        out += seg.bytes;
        if (!hasExif && !placed && seg.marker == APP0) {
            qInfo() << "JPEG: no EXIF was present, inserting new one after APP0...";
            out += exif;
            placed = true;
        }
    }
    out += jpeg.trailer();
    if (device->write(out) != out.size())
        return false;
    if (out.size() < original.size())
        truncateTo(device, out.size());
    return true;
}

void logMp4Metadata(const QString &path)
{
    if (!FfmpegLoader::load()) {
        qInfo().noquote() << "MP4: metadata not read," << FfmpegLoader::error();
        return;
    }
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qInfo().noquote() << QStringLiteral("%1=%2").arg(
            QString::fromUtf8(entry->key).left(256), QString::fromUtf8(entry->value).left(1024));
    avformat_close_input(&context);
}

bool updateFileMetadata(const QString &path, const QDateTime &now)
{
    const QDateTime when = now.isValid() ? now : QDateTime::currentDateTime();
    const QString suffix = QFileInfo(path).suffix().toLower();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        qInfo().noquote() << "metadata: cannot open" << path << file.errorString();
        return false;
    }
    if (suffix == QLatin1String("mp4")) {
        MetadataWalkers::walkMp4Atoms(&file);
        file.close();
        logMp4Metadata(path);
        return true;
    }
    if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg") &&
        suffix != QLatin1String("jpeg")) {
        qInfo().noquote() << "updating metadata for" << path << "not yet supported";
        return true;
    }
    if (file.size() > maxStampedFileSize) {
        qInfo().noquote() << "metadata: file too large to stamp," << path;
        return true;
    }
    const QByteArray original = file.readAll();
    file.close();
    QByteArray stamped;
    const bool ok = suffix == QLatin1String("png") ? stampPng(original, when, &stamped)
                                                   : stampJpeg(original, when, &stamped);
    if (ok)
        replaceWhole(path, stamped);
    return true;
}
