#include "capture_frame/metadatawalkers.h"

#include <QDebug>
#include <QIODevice>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// A chunk's length, type and CRC.
constexpr int pngChunkOverhead = 12;
constexpr quint32 pngMaxLength = 0x7FFFFFFF;
// Enough for any capture; a walk of more atoms is not one of ours.
constexpr int mp4MaxAtoms = 100000;

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

QByteArray be32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

// A four-letter type as text, or its bytes in hexadecimal when they are not letters.
QString printableType(const QByteArray &type)
{
    const bool printable =
        std::all_of(type.cbegin(), type.cend(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable ? QString::fromLatin1(type) : QString::fromLatin1(type.toHex());
}

// The text of a chunk's data up to its first zero byte, for the log.
QString chunkText(const QByteArray &data)
{
    const int end = data.indexOf('\0');
    return QString::fromLatin1(data.left(qMin(end < 0 ? data.size() : end, 80)));
}

} // namespace

namespace MetadataWalkers {

quint32 pngCrc(const QByteArray &typeAndData)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : typeAndData)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool insertPngExif(const QByteArray &png, const QByteArray &exifBlock, QByteArray *out)
{
    for (int i = 0; i < pngSignature.size(); ++i) {
        if (i >= png.size() || png.at(i) != pngSignature.at(i)) {
            qInfo().noquote() << "checking signature failed at i:" << i << "file is not PNG"
                              << png.left(8).toHex(' ') << "vs" << pngSignature.toHex(' ');
            return false;
        }
    }
    if (quint64(exifBlock.size()) > pngMaxLength)
        return false;

    QByteArray result = png.left(pngSignature.size());
    qint64 pos = pngSignature.size();
    bool sawHeader = false;
    bool sawEnd = false;
    while (pos < png.size()) {
        if (png.size() - pos < pngChunkOverhead || sawEnd) {
            qInfo() << "PNG: broken chunk at" << pos << "- file left as it was";
            return false;
        }
        const quint32 length = be32(png.constData() + pos);
        const QByteArray type = png.mid(int(pos + 4), 4);
        if (length > pngMaxLength ||
            quint64(length) > quint64(png.size() - pos - pngChunkOverhead)) {
            qInfo() << "PNG: chunk length" << length << "runs past the end - file left as it was";
            return false;
        }
        const QByteArray data = png.mid(int(pos + 8), int(length));
        const quint32 crc = be32(png.constData() + pos + 8 + length);
        qInfo().noquote() << QStringLiteral("PNG: found %1 chunk, %2B, CRC: %3")
                                 .arg(printableType(type))
                                 .arg(length)
                                 .arg(crc)
                          << chunkText(data);
        // IHDR comes first in every PNG.
        if (!sawHeader && type != "IHDR") {
            qInfo() << "PNG: no IHDR chunk first - file left as it was";
            return false;
        }
        const int chunkSize = int(length) + pngChunkOverhead;
        if (type != "eXIf")
            result += png.mid(int(pos), chunkSize);
        if (type == "IHDR" && !sawHeader) {
            sawHeader = true;
            const QByteArray typeAndData = QByteArray("eXIf") + exifBlock;
            result +=
                be32Bytes(quint32(exifBlock.size())) + typeAndData + be32Bytes(pngCrc(typeAndData));
        }
        sawEnd = type == "IEND";
        pos += chunkSize;
    }
    if (!sawEnd) {
        qInfo() << "PNG: no IEND chunk - file left as it was";
        return false;
    }
    *out = result;
    return true;
}

bool walkMp4Atoms(QIODevice *device)
{
    static const QSet<QByteArray> containers{"moov", "moof", "mfra", "skip", "meta", "trak",
                                             "mvex", "traf", "udta", "dinf", "ipro", "edts",
                                             "mdia", "sinf", "minf", "stbl"};
    const qint64 end = device->size();
    for (int atoms = 0; atoms < mp4MaxAtoms; ++atoms) {
        const qint64 start = device->pos();
        if (start == end)
            return true;
        const QByteArray header = device->read(8);
        if (header.size() < 8) {
            qInfo() << "MP4: atom header cut off at" << start;
            return false;
        }
        quint64 size = be32(header.constData());
        const QByteArray type = header.mid(4);
        qint64 headerSize = 8;
        if (size == 0) {
            qInfo().noquote() << QStringLiteral("MP4: found %2 atom, %3B")
                                     .arg(printableType(type))
                                     .arg(QLatin1String("to the end"));
            return true;
        }
        if (size == 1) {
            const QByteArray large = device->read(8);
            if (large.size() < 8) {
                qInfo() << "MP4: atom size cut off at" << start;
                return false;
            }
            size = qFromBigEndian<quint64>(large.constData());
            headerSize = 16;
        }
        if (size < quint64(headerSize) || size > quint64(end - start)) {
            qInfo() << "MP4: atom at" << start << "has the bad size" << size;
            return false;
        }
        qInfo().noquote()
            << QStringLiteral("MP4: found %2 atom, %3B").arg(printableType(type)).arg(size);
        if (!containers.contains(type) && !device->seek(start + qint64(size)))
            return false;
    }
    qInfo() << "MP4: more than" << mp4MaxAtoms << "atoms, walk ended";
    return false;
}

} // namespace MetadataWalkers
