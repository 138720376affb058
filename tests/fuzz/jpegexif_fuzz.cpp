// The JPEG segment walker under libFuzzer: every input goes through the walker,
// the EXIF rewrite and the TIFF header reader, and the rewrite's promises are
// checked. Built with JPEGEXIF_FUZZ_CORPUS_MAIN, the same entry runs over every
// file of the folders given on the command line, and over cut-off copies of each.
#include "app/jpegexif.h"
#include "kits/jpegsegments.h"
#include "kits/qexifimageheader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "jpeg exif invariant broken: %s\n", what);
        std::abort();
    }
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QVector<QByteArray> otherSegments(const JpegSegments &jpeg)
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
    const QString software = QStringLiteral("Tavo fuzz");

    JpegSegments jpeg;
    const bool parsed = jpeg.parse(input);
    if (parsed)
        check(jpeg.toByteArray() == input, "segments written back differ from the input");

    QByteArray bytes = input;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    const bool rewritten = rewriteJpegExif(&buffer, when, software);
    if (!rewritten) {
        check(bytes == input, "refused input was changed");
    } else {
        check(parsed, "rewrote an input the walker refuses");
        JpegSegments out;
        check(out.parse(bytes), "rewritten image does not parse");
        int exif = 0;
        for (const JpegSegment &seg : out.segments())
            exif += seg.isExif() ? 1 : 0;
        check(exif == 1, "not exactly one EXIF segment");
        check(otherSegments(out) == otherSegments(jpeg), "other segments changed");
        check(out.trailer() == jpeg.trailer(), "bytes after the end changed");
        QExifImageHeader header;
        check(header.loadFromJpeg(bytes), "written EXIF does not read back");
        check(header.value(QExifImageHeader::DateTimeOriginal).toDateTime() == when,
              "DateTimeOriginal lost");
        check(header.value(QExifImageHeader::Software).toString() == software, "Software lost");
        QByteArray again = bytes;
        QBuffer second(&again);
        second.open(QIODevice::ReadWrite);
        check(rewriteJpegExif(&second, when, software) && again == bytes,
              "a second stamp is not stable");
    }

    // The TIFF reader on raw bytes; what it reads survives a write and a read.
    QExifImageHeader header;
    if (header.read(input)) {
        QBuffer tiff;
        tiff.open(QIODevice::WriteOnly);
        check(header.write(&tiff) > 0, "header write failed");
        QExifImageHeader back;
        check(back.read(tiff.data()), "written header does not read");
        check(back.value(QExifImageHeader::Software) == header.value(QExifImageHeader::Software),
              "Software changed on round trip");
        check(back.value(QExifImageHeader::DateTimeOriginal) ==
                  header.value(QExifImageHeader::DateTimeOriginal),
              "DateTimeOriginal changed on round trip");
    }
    return 0;
}

#ifdef JPEGEXIF_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 64));
}
#endif
