// The three walks of the capture file stamp under libFuzzer: the PNG chunk walk, the
// JPEG segment walk with its EXIF rewrite, and the MP4 atom walk. Refused input is left
// as it was; accepted input keeps everything but the stamp. Built with
// FILEMETADATA_FUZZ_CORPUS_MAIN, the same entry runs over the committed corpus.
#include "capture_frame/filemetadata.h"
#include "capture_frame/metadatawalkers.h"
#include "kits/jpegsegments.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "file metadata invariant broken: %s\n", what);
        std::abort();
    }
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QVector<QByteArray> nonExif(const JpegSegments &jpeg)
{
    QVector<QByteArray> out;
    for (const JpegSegment &seg : jpeg.segments()) {
        if (!seg.isExif())
            out << seg.bytes;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));

    // PNG: the chunk goes in once, right after IHDR, and a second pass accepts the result.
    const QByteArray block("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    QByteArray png;
    if (MetadataWalkers::insertPngExif(input, block, &png)) {
        const int exifAt = 8 + 12 + int(qFromBigEndian<quint32>(png.constData() + 8));
        check(png.size() >= exifAt + 12 + block.size(), "stamped PNG too short");
        check(png.mid(exifAt + 4, 4) == "eXIf", "eXIf is not right after IHDR");
        QByteArray again;
        check(MetadataWalkers::insertPngExif(png, block, &again) && again == png,
              "a second stamp is not stable");
    }

    // JPEG: refused input is unchanged; accepted input keeps every other segment.
    QByteArray bytes = input;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!writeJpegExif(&buffer, when)) {
        check(bytes == input, "refused JPEG was changed");
    } else {
        JpegSegments before, after;
        check(before.parse(input) && after.parse(bytes), "stamped JPEG does not parse");
        check(after.trailer() == before.trailer(), "bytes after the end changed");
        QVector<QByteArray> kept = nonExif(after);
        check(kept == nonExif(before), "other segments changed");
    }

    // MP4: the walk ends, whatever the sizes say.
    QByteArray mp4 = input;
    QBuffer atoms(&mp4);
    atoms.open(QIODevice::ReadOnly);
    MetadataWalkers::walkMp4Atoms(&atoms);
    check(mp4 == input, "MP4 walk changed its input");
    return 0;
}

#ifdef FILEMETADATA_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 64));
}
#endif
