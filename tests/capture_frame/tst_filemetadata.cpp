// The capture file stamp on real files: pngcheck and exiftool read what was written,
// ffmpeg makes the MP4, and a small tmpfs runs out of room half-way.
#include "testhome.h"

#include "app/globals.h"
#include "app/jpegexif.h"
#include "capture_frame/filemetadata.h"
#include "kits/jpegsegments.h"

#include "processrunner.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <sys/mount.h>

namespace {

const QDateTime stampTime(QDate(2026, 3, 5), QTime(14, 7, 9));

QStringList g_log;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log << text;
}

struct Run
{
    int code = -1;
    QByteArray out;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput() + p.readAllStandardError();
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// exiftool's reading, keyed "Group:Tag".
QVariantMap exif(const QString &path)
{
    const Run r = run("exiftool", {"-j", "-G1", "-a", path});
    return QJsonDocument::fromJson(r.out).array().first().toObject().toVariantMap();
}

// The chunk types in order, as pngcheck lists them; empty when pngcheck fails.
QStringList pngChunks(const QString &path, QByteArray *report = nullptr)
{
    const Run r = run("pngcheck", {"-v", path});
    if (report)
        *report = r.out;
    if (r.code != 0)
        return {};
    QStringList chunks;
    QRegularExpression re(QStringLiteral("chunk (\\w{4}) at offset"));
    auto it = re.globalMatch(QString::fromLatin1(r.out));
    while (it.hasNext())
        chunks << it.next().captured(1);
    return chunks;
}

QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator gen(7);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, gen.generate() | 0xFF000000u);
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return b.data();
}

// The image data of a JPEG: everything from the first scan on.
QByteArray scanBytes(const QByteArray &jpeg)
{
    JpegSegments s;
    if (!s.parse(jpeg))
        return {};
    QByteArray out;
    bool inScan = false;
    for (const JpegSegment &seg : s.segments()) {
        inScan = inScan || seg.marker == 0xDA;
        if (inScan)
            out += seg.bytes;
    }
    return out;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

QByteArray atom(const char *type, const QByteArray &payload)
{
    return be32(quint32(payload.size() + 8)) + QByteArray(type, 4) + payload;
}

} // namespace

class TestFileMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pngSavedByQtIsStamped();
    void formatFollowsSuffix_data();
    void formatFollowsSuffix();
    void cameraJpegKeepsItsTags_data();
    void cameraJpegKeepsItsTags();
    void jfifJpegGetsExifAfterApp0();
    void mp4StaysByteIdentical();
    void badInputStaysUnchanged_data();
    void badInputStaysUnchanged();
    void fullDiskLeavesOriginal();
    void readOnlyMountLeavesOriginal();
    void sequentialDeviceIsRefused();

private:
    QString file(const QString &name, const QByteArray &bytes);

    TestHome m_home;
    QTemporaryDir m_dir;
};

void TestFileMetadata::initTestCase()
{
    for (const char *tool : {"pngcheck", "exiftool", "ffmpeg"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    QVERIFY(m_dir.isValid());
    qInstallMessageHandler(collect);
}

void TestFileMetadata::init()
{
    g_log.clear();
}

QString TestFileMetadata::file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.path() + "/" + QTest::currentTestFunction() + "/" +
                         QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + "/" +
                         name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeAll(path, bytes) ? path : QString();
}

void TestFileMetadata::pngSavedByQtIsStamped()
{
    const QImage image = noise(64, 48);
    const QString path = m_dir.path() + "/shot.png";
    QVERIFY(image.save(path));
    const QStringList before = pngChunks(path);
    QCOMPARE(before.first(), QStringLiteral("IHDR"));

    QVERIFY(updateFileMetadata(path, stampTime));

    QByteArray report;
    const QStringList after = pngChunks(path, &report);
    QVERIFY2(!after.isEmpty(), report.constData());
    QCOMPARE(after.mid(0, 2), (QStringList{"IHDR", "eXIf"}));
    QCOMPARE(after.count("eXIf"), 1);
    QCOMPARE(after.last(), QStringLiteral("IEND"));
    // Qt's own chunks follow, text keys among them.
    QVERIFY(after.contains("IDAT"));
    QVERIFY(after.count("tEXt") + after.count("zTXt") + after.count("iTXt") >= 4);

    const QVariantMap tags = exif(path);
    QCOMPARE(tags.value("ExifIFD:DateTimeOriginal").toString(),
             QStringLiteral("2026:03:05 14:07:09"));
    QCOMPARE(tags.value("IFD0:Software").toString(), exifSoftwareText());
    QVERIFY(exifSoftwareText().startsWith("Tavo " + Globals::appVersion() + " "));
    QCOMPARE(tags.value("PNG:CreationTime").toString(), QStringLiteral("2026-03-05 14:07:09"));
    QCOMPARE(tags.value("PNG:Software").toString(), Globals::productAndVersion());
    QCOMPARE(tags.value("PNG:OS").toString(), Globals::osName());
    QCOMPARE(tags.value("PNG:Comment").toString(),
             QStringLiteral("www.tavo.example 2026-03-05 14:07:09"));
    QVERIFY(!tags.contains("ExifTool:Warning"));
    // The picture itself is the same.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), image);
}

void TestFileMetadata::formatFollowsSuffix_data()
{
    const QByteArray png = encoded(noise(8, 8), "png");
    const QByteArray jpeg = encoded(noise(8, 8), "jpg");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("png in a .jpg folder") << "shots.jpg/a.png" << png << true;
    QTest::newRow("upper-case PNG") << "B.PNG" << png << true;
    QTest::newRow("upper-case JPG") << "c.JPG" << jpeg << true;
    QTest::newRow("jpeg") << "d.jpeg" << jpeg << true;
    QTest::newRow("png in a .png folder, other suffix") << "e.png/f.bin" << png << false;
    QTest::newRow("png name inside") << "g.png.txt" << png << false;
    QTest::newRow("jpeg body, png name") << "h.png" << jpeg << false;
    QTest::newRow("png body, jpg name") << "i.jpg" << png << false;
}

void TestFileMetadata::formatFollowsSuffix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(bool, stamped);
    const QString path = file(name, body);
    QVERIFY(!path.isEmpty());
    QVERIFY(updateFileMetadata(path, stampTime));
    if (stamped) {
        QCOMPARE(exif(path).value("ExifIFD:DateTimeOriginal").toString(),
                 QStringLiteral("2026:03:05 14:07:09"));
    } else {
        QCOMPARE(readAll(path), body);
    }
}

void TestFileMetadata::cameraJpegKeepsItsTags_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("big-endian") << "Big-endian";
    QTest::newRow("little-endian") << "Little-endian";
}

void TestFileMetadata::cameraJpegKeepsItsTags()
{
    QFETCH(QString, order);
    const QString thumb = file("thumb.jpg", encoded(noise(16, 12), "jpg"));
    const QString path = file("camera.jpg", encoded(noise(96, 64), "jpg"));
    const Run made =
        run("exiftool",
            {"-overwrite_original", "-ExifByteOrder=" + order, "-Make=Cam", "-Model=X100",
             "-ExposureTime=1/250", "-FNumber=2.8", "-ExposureCompensation=-0.7",
             "-GPSLatitude=48.1", "-GPSLatitudeRef=N", "-DateTimeOriginal=2001:01:01 01:01:01",
             "-Software=CamFW", "-XMP-dc:Title=Harbour", "-ThumbnailImage<=" + thumb, path});
    QVERIFY2(made.code == 0, made.out.constData());
    const QByteArray original = readAll(path);
    QVariantMap before = exif(path);
    QCOMPARE(before.value("IFD0:Software").toString(), QStringLiteral("CamFW"));
    const Run thumbBefore = run("exiftool", {"-b", "-ThumbnailImage", path});

    QVERIFY(updateFileMetadata(path, stampTime));

    const QByteArray stamped = readAll(path);
    QVariantMap after = exif(path);
    QCOMPARE(after.value("ExifIFD:DateTimeOriginal").toString(),
             QStringLiteral("2026:03:05 14:07:09"));
    QCOMPARE(after.value("IFD0:Software").toString(), exifSoftwareText());
    QVERIFY(!after.contains("ExifTool:Warning"));
    // Every other tag reads as before: the maker's, GPS, the thumbnail, XMP.
    for (const QString &key :
         {QStringLiteral("ExifIFD:DateTimeOriginal"), QStringLiteral("IFD0:Software")}) {
        before.remove(key);
        after.remove(key);
    }
    for (QVariantMap *m : {&before, &after}) {
        for (const QString &key : m->keys()) {
            if (key.startsWith("System:") || key.startsWith("ExifTool:") ||
                key.startsWith("Composite:") || key == "SourceFile")
                m->remove(key);
        }
    }
    QCOMPARE(after, before);
    QCOMPARE(run("exiftool", {"-b", "-ThumbnailImage", path}).out, thumbBefore.out);
    // The XMP segment and the image data are the same bytes.
    JpegSegments a, b;
    QVERIFY(a.parse(original) && b.parse(stamped));
    auto xmp = [](const JpegSegments &s) {
        for (const JpegSegment &seg : s.segments()) {
            if (seg.marker == 0xE1 && seg.payload().startsWith("http://ns.adobe.com/xap/"))
                return seg.bytes;
        }
        return QByteArray();
    };
    QVERIFY(!xmp(a).isEmpty());
    QCOMPARE(xmp(b), xmp(a));
    QCOMPARE(scanBytes(stamped), scanBytes(original));
}

void TestFileMetadata::jfifJpegGetsExifAfterApp0()
{
    const QByteArray jfif = encoded(noise(32, 24), "jpg");
    QBuffer buffer;
    buffer.setData(jfif);
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    QVERIFY(writeJpegExif(&buffer, stampTime));
    JpegSegments s;
    QVERIFY(s.parse(buffer.data()));
    QCOMPARE(s.segments().at(1).marker, quint8(0xE0));
    QVERIFY(s.segments().at(2).isExif());
    QCOMPARE(scanBytes(buffer.data()), scanBytes(jfif));

    // Neither APP0 nor EXIF: the segments are written back as they were.
    JpegSegments plain;
    QVERIFY(plain.parse(jfif));
    QByteArray noApp0;
    for (const JpegSegment &seg : plain.segments()) {
        if (seg.marker != 0xE0)
            noApp0 += seg.bytes;
    }
    QBuffer second;
    second.setData(noApp0);
    QVERIFY(second.open(QIODevice::ReadWrite));
    QVERIFY(writeJpegExif(&second, stampTime));
    QCOMPARE(second.data(), noApp0);
}

void TestFileMetadata::mp4StaysByteIdentical()
{
    const QString path = m_dir.path() + "/clip.mp4";
    const Run made =
        run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=5", "-t",
                       "0.4", "-metadata", "title=probe", "-pix_fmt", "yuv420p", path});
    QVERIFY2(made.code == 0, made.out.constData());
    const QByteArray before = readAll(path);
    QVERIFY(updateFileMetadata(path, stampTime));
    QCOMPARE(readAll(path), before);
    QVERIFY(!g_log.filter(QRegularExpression("^MP4: found moov atom, \\d+B$")).isEmpty());
    QVERIFY(!g_log.filter(QRegularExpression("^MP4: found trak atom, \\d+B$")).isEmpty());
    QVERIFY2(g_log.contains(QStringLiteral("title=probe")), qPrintable(g_log.join('\n')));
}

void TestFileMetadata::badInputStaysUnchanged_data()
{
    const QByteArray png = encoded(noise(16, 16), "png");
    const QByteArray jpeg = encoded(noise(16, 16), "jpg");
    const QByteArray ftyp = atom("ftyp", "isom\0\0\0\0isom");
    QByteArray noHeader = png.left(8);
    noHeader += png.mid(8 + 25); // every chunk but IHDR
    QByteArray longChunk = png;
    longChunk.replace(8, 4, be32(0x7FFFFFF0));
    QByteArray lengthOne = jpeg; // the segment after SOI claims a length of 1
    lengthOne[4] = 0;
    lengthOne[5] = 1;
    QByteArray lengthZero = jpeg;
    lengthZero[4] = 0;
    lengthZero[5] = 0;
    QByteArray pastEnd = jpeg;
    pastEnd[4] = char(0xFF);
    pastEnd[5] = char(0xF0);

    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty png") << "a.png" << QByteArray();
    QTest::newRow("empty jpg") << "a.jpg" << QByteArray();
    QTest::newRow("empty mp4") << "a.mp4" << QByteArray();
    QTest::newRow("png cut in half") << "a.png" << png.left(png.size() / 2);
    QTest::newRow("png without IEND") << "a.png" << png.left(png.size() - 12);
    QTest::newRow("png signature only") << "a.png" << png.left(8);
    QTest::newRow("png without IHDR") << "a.png" << noHeader;
    QTest::newRow("png chunk past the end") << "a.png" << longChunk;
    QTest::newRow("jpeg length 0") << "a.jpg" << lengthZero;
    QTest::newRow("jpeg length 1") << "a.jpg" << lengthOne;
    QTest::newRow("jpeg length past the end") << "a.jpg" << pastEnd;
    QTest::newRow("jpeg cut before EOI") << "a.jpg" << jpeg.left(jpeg.size() - 2);
    QTest::newRow("jpeg cut in a header") << "a.jpg" << jpeg.left(40);
    QTest::newRow("mp4 atom size 0") << "a.mp4" << ftyp + be32(0) + "mdat" + QByteArray(64, 'x');
    QTest::newRow("mp4 atom size 1, no large size") << "a.mp4" << ftyp + be32(1) + "mdat";
    QTest::newRow("mp4 atom size 7") << "a.mp4" << ftyp + be32(7) + "free" + QByteArray(8, 0);
    QTest::newRow("mp4 atom past the end")
        << "a.mp4" << ftyp + be32(4000) + "moov" + atom("mvhd", QByteArray(20, 0));
    QTest::newRow("mp4 header cut") << "a.mp4" << ftyp + "\0\0";
}

void TestFileMetadata::badInputStaysUnchanged()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    const QString path = file(name, body);
    QVERIFY(!path.isEmpty());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(updateFileMetadata(path, stampTime));
    // A guard against looping on a forged size; the bound grows with the machine's time scale.
    QVERIFY(timer.elapsed() < scaledMs(5000));
    QCOMPARE(readAll(path), body);
    // No stray temporary copy is left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1);
}

void TestFileMetadata::fullDiskLeavesOriginal()
{
    QTemporaryDir mountPoint;
    // About 96 kB of noise fits once, not twice.
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0,
                "size=160k") != 0)
        QSKIP("mounting a tmpfs needs root");
    const QString path = mountPoint.path() + "/shot.png";
    const bool written = noise(200, 150).save(path);
    const QByteArray before = readAll(path);
    const bool stamped = written && updateFileMetadata(path, stampTime);
    const QByteArray after = readAll(path);
    const QStringList left = QDir(mountPoint.path()).entryList(QDir::Files);
    ::umount(QFile::encodeName(mountPoint.path()).constData());
    QVERIFY(written);
    QVERIFY(before.size() > 80 * 1024);
    QVERIFY(stamped);
    QCOMPARE(after, before);
    QCOMPARE(left, QStringList{"shot.png"});
    QVERIFY(!g_log.filter("file left as it was").isEmpty());
}

void TestFileMetadata::readOnlyMountLeavesOriginal()
{
    QTemporaryDir mountPoint;
    const QByteArray mp = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("mounting a tmpfs needs root");
    QStringList paths;
    for (const char *name : {"a.png", "b.jpg", "c.mp4"})
        paths << mountPoint.path() + "/" + name;
    const QByteArray png = encoded(noise(16, 16), "png");
    const QByteArray jpeg = encoded(noise(16, 16), "jpg");
    writeAll(paths[0], png);
    writeAll(paths[1], jpeg);
    writeAll(paths[2], atom("ftyp", "isom"));
    const bool readOnly =
        ::mount("tmpfs", mp.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    QVector<bool> results;
    for (const QString &p : paths)
        results << updateFileMetadata(p, stampTime);
    const QByteArrayList after{readAll(paths[0]), readAll(paths[1]), readAll(paths[2])};
    ::umount(mp.constData());
    QVERIFY(readOnly);
    QCOMPARE(results, (QVector<bool>{false, false, false}));
    QCOMPARE(after, (QByteArrayList{png, jpeg, atom("ftyp", "isom")}));
}

void TestFileMetadata::sequentialDeviceIsRefused()
{
    QProcess cat;
    cat.start("cat", QStringList());
    QVERIFY(cat.waitForStarted());
    QVERIFY(!writeJpegExif(&cat, stampTime));
    cat.closeWriteChannel();
    cat.waitForFinished();
}

TAVO_TEST_MAIN(TestFileMetadata)
#include "tst_filemetadata.moc"
