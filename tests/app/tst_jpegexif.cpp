#include "app/globals.h"
#include "app/jpegexif.h"
#include "kits/qexifimageheader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {
const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9));

QImage picture()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780); // 96 dpi, told apart from the 72 dpi default
    img.setDotsPerMeterY(3780);
    QPainter p(&img);
    p.fillRect(img.rect(), QLinearGradient(0, 0, 64, 48));
    p.fillRect(10, 10, 20, 12, Qt::red);
    p.end();
    return img;
}

QByteArray encode(bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(80);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture());
    return buffer.data();
}

int be16(const QByteArray &b, int at)
{
    return (uchar(b.at(at)) << 8) | uchar(b.at(at + 1));
}

// Offsets of the APP1 segments that hold EXIF, by a plain walk up to the first scan.
QList<int> exifOffsets(const QByteArray &jpeg)
{
    QList<int> found;
    int pos = 2;
    while (pos + 4 <= jpeg.size() && uchar(jpeg.at(pos)) == 0xFF) {
        const int marker = uchar(jpeg.at(pos + 1));
        if (marker == 0xDA)
            break;
        if (marker == 0xE1 && jpeg.mid(pos + 4, 6) == QByteArray("Exif\0\0", 6))
            found << pos;
        pos += 2 + be16(jpeg, pos + 2);
    }
    return found;
}

QByteArray stamped(QByteArray data, const QDateTime &when = stamp, const QString &software = {})
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadWrite);
    if (!rewriteJpegExif(&buffer, when, software))
        return {};
    return data;
}

struct Tool
{
    QTemporaryDir dir;
    QString path;
    explicit Tool(const QByteArray &data) : path(dir.filePath(QStringLiteral("image.jpg")))
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    QString run(QStringList args)
    {
        QProcess p;
        p.start(QStringLiteral("exiftool"), args << path);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    QByteArray bytes() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

class LogCapture
{
public:
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        s_lines << msg;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;
} // namespace

class TestJpegExif : public QObject
{
    Q_OBJECT

private slots:
    void encoderOutputGainsExifAfterApp0()
    {
        const QByteArray input = encode();
        QCOMPARE(be16(input, 2), 0xFFE0);
        const int app0End = 4 + be16(input, 4);
        LogCapture log;
        const QByteArray out = stamped(input);
        QVERIFY(!out.isEmpty());
        QVERIFY(log.lines().contains(QStringLiteral("detected JFIF")));
        QVERIFY(log.lines().contains(
            QStringLiteral("JPEG: no EXIF was present, inserting new one after APP0...")));

        // Everything else byte for byte: the new segment sits between APP0 and the rest.
        QCOMPARE(exifOffsets(out), QList<int>{app0End});
        const int length = be16(out, app0End + 2);
        QCOMPARE(out.left(app0End), input.left(app0End));
        QCOMPARE(out.mid(app0End + 2 + length), input.mid(app0End));
        QCOMPARE(out.mid(app0End + 4, 8), QByteArray("Exif\0\0II", 8));
        QCOMPARE(QImage::fromData(out), QImage::fromData(input));

        Tool tool(out);
        QCOMPARE(tool.run({QStringLiteral("-s3"), QStringLiteral("-DateTimeOriginal"),
                           QStringLiteral("-Software")}),
                 QStringLiteral("2024:03:05 14:07:09\nTavo %1").arg(Globals::versionAndOs()));
        const QString validate = tool.run({QStringLiteral("-validate"), QStringLiteral("-error"),
                                           QStringLiteral("-warning"), QStringLiteral("-a")});
        QCOMPARE(validate, QStringLiteral("Validate                        : OK"));
    }

    void headerLayout()
    {
        const QByteArray out = stamped(encode(), stamp, QStringLiteral("Tavo test"));
        const int at = exifOffsets(out).value(0, -1);
        QVERIFY(at > 0);
        const QByteArray tiff = out.mid(at + 10, be16(out, at + 2) - 8);
        // "II", 42, IFD 0 at 8 in tag order, the EXIF IFD pointer last, no next IFD.
        QCOMPARE(tiff.left(8), QByteArray("II\x2a\0\x08\0\0\0", 8));
        QCOMPARE(tiff.mid(8, 2), QByteArray("\x06\0", 2));
        QCOMPARE(tiff.mid(10, 72), QByteArray("\x1a\x01\x05\0\x01\0\0\0\x56\0\0\0"  // XResolution
                                              "\x1b\x01\x05\0\x01\0\0\0\x5e\0\0\0"  // YResolution
                                              "\x28\x01\x03\0\x01\0\0\0\x02\0\0\0"  // inches
                                              "\x31\x01\x02\0\x0a\0\0\0\x66\0\0\0"  // Software
                                              "\x13\x02\x03\0\x01\0\0\0\x01\0\0\0"  // centred
                                              "\x69\x87\x04\0\x01\0\0\0\x70\0\0\0", // EXIF IFD
                                              72));
        QCOMPARE(tiff.mid(82, 4), QByteArray(4, '\0'));
        QCOMPARE(tiff.mid(86, 16), QByteArray("\x60\0\0\0\x01\0\0\0\x60\0\0\0\x01\0\0\0", 16));
        QCOMPARE(tiff.mid(102, 10), QByteArray("Tavo test\0", 10));
        QCOMPARE(tiff.mid(112, 2), QByteArray("\x07\0", 2));
        QCOMPARE(tiff.mid(114, 84), QByteArray("\x00\x90\x07\0\x04\0\0\0"
                                               "0232"
                                               "\x03\x90\x02\0\x14\0\0\0\xca\0\0\0"
                                               "\x01\x91\x07\0\x04\0\0\0\x01\x02\x03\0"
                                               "\x00\xa0\x07\0\x04\0\0\0"
                                               "0100"
                                               "\x01\xa0\x03\0\x01\0\0\0\x01\0\0\0"  // sRGB
                                               "\x02\xa0\x03\0\x01\0\0\0\x40\0\0\0"  // 64
                                               "\x03\xa0\x03\0\x01\0\0\0\x30\0\0\0", // 48
                                               84));
        QCOMPARE(tiff.mid(198, 4), QByteArray(4, '\0'));
        QCOMPARE(tiff.mid(202), QByteArray("2024:03:05 14:07:09\0", 20));
    }

    // The resolution follows the JFIF density when it is physical, else 72 dpi;
    // the pixel size follows the frame header of any kind of start-of-frame.
    void requiredTagsFollowTheImage_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<quint32>("xRes");
        QTest::addColumn<quint32>("yRes");
        QTest::addColumn<quint32>("unit");
        QTest::addColumn<QSize>("size");
        const QByteArray base = encode();
        const int app0End = 4 + be16(base, 4);
        QImage dense = picture().scaled(50, 30);
        dense.setDotsPerMeterX(11811);
        dense.setDotsPerMeterY(5906);
        QBuffer denseJpeg;
        denseJpeg.open(QIODevice::WriteOnly);
        dense.save(&denseJpeg, "JPEG", 80);
        auto withDensity = [&](char units, const QByteArray &xy) {
            QByteArray b = base;
            b[4 + 2 + 7] = units;
            b.replace(4 + 2 + 8, 4, xy);
            return b;
        };
        QTest::newRow("encoder, 96 dpi") << base << 96u << 96u << 2u << QSize(64, 48);
        QTest::newRow("encoder, 300 by 150 dpi, 50x30")
            << denseJpeg.data() << 300u << 150u << 2u << QSize(50, 30);
        QTest::newRow("progressive") << encode(true) << 96u << 96u << 2u << QSize(64, 48);
        QTest::newRow("dots per centimetre")
            << withDensity(2, QByteArray("\0\x76\0\x3b", 4)) << 118u << 59u << 3u << QSize(64, 48);
        QTest::newRow("aspect ratio only")
            << withDensity(0, QByteArray("\0\x01\0\x02", 4)) << 72u << 72u << 2u << QSize(64, 48);
        QTest::newRow("zero density")
            << withDensity(1, QByteArray("\0\0\0\x48", 4)) << 72u << 72u << 2u << QSize(64, 48);
        QTest::newRow("no APP0") << base.left(2) + base.mid(app0End) << 72u << 72u << 2u
                                 << QSize(64, 48);
        const int sof = base.indexOf("\xFF\xC0");
        QByteArray noHeight = base;
        noHeight.replace(sof + 5, 2, QByteArray(2, '\0'));
        QTest::newRow("height left to a later marker") << noHeight << 96u << 96u << 2u << QSize();
        QByteArray shortSof = base;
        shortSof.replace(sof, 2 + be16(base, sof + 2), QByteArray("\xFF\xC0\0\x06\x08\0\x30\0", 8));
        QTest::newRow("start of frame cut short") << shortSof << 96u << 96u << 2u << QSize();
    }
    void requiredTagsFollowTheImage()
    {
        QFETCH(QByteArray, input);
        QFETCH(quint32, xRes);
        QFETCH(quint32, yRes);
        QFETCH(quint32, unit);
        QFETCH(QSize, size);
        const QByteArray out = stamped(input);
        QVERIFY(!out.isEmpty());
        QExifImageHeader header;
        QVERIFY(header.loadFromJpeg(out));
        QCOMPARE(header.value(QExifImageHeader::XResolution).toRational(), QExifURational(xRes, 1));
        QCOMPARE(header.value(QExifImageHeader::YResolution).toRational(), QExifURational(yRes, 1));
        QCOMPARE(header.value(QExifImageHeader::ResolutionUnit).toLong(), unit);
        QCOMPARE(header.value(QExifImageHeader::YCbCrPositioning).toLong(), 1u);
        QCOMPARE(header.value(QExifImageHeader::ExifVersion).toByteArray(), QByteArray("0232"));
        QCOMPARE(header.value(QExifImageHeader::FlashpixVersion).toByteArray(), QByteArray("0100"));
        QCOMPARE(header.value(QExifImageHeader::ColorSpace).toLong(), 1u);
        QCOMPARE(header.value(QExifImageHeader::ComponentsConfiguration).toByteArray(),
                 QByteArray("\x01\x02\x03\0", 4));
        QCOMPARE(header.contains(QExifImageHeader::PixelXDimension), size.isValid());
        QCOMPARE(header.contains(QExifImageHeader::PixelYDimension), size.isValid());
        if (!size.isValid())
            return;
        QCOMPARE(int(header.value(QExifImageHeader::PixelXDimension).toLong()), size.width());
        QCOMPARE(int(header.value(QExifImageHeader::PixelYDimension).toLong()), size.height());
        QCOMPARE(header.value(QExifImageHeader::DateTimeOriginal).toDateTime(), stamp);

        Tool tool(out);
        QCOMPARE(tool.run({QStringLiteral("-s3"), QStringLiteral("-n"),
                           QStringLiteral("-ExifImageWidth"), QStringLiteral("-ExifImageHeight"),
                           QStringLiteral("-XResolution"), QStringLiteral("-ResolutionUnit")}),
                 QStringLiteral("%1\n%2\n%3\n%4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(xRes)
                     .arg(unit));
        const QString validate = tool.run({QStringLiteral("-validate"), QStringLiteral("-error"),
                                           QStringLiteral("-warning"), QStringLiteral("-a")});
        QCOMPARE(validate, QStringLiteral("Validate                        : OK"));
    }

    void secondStampReplacesTheFirst()
    {
        const QByteArray once = stamped(encode());
        const QDateTime later = stamp.addSecs(3600);
        LogCapture log;
        const QByteArray twice = stamped(once, later);
        QVERIFY(log.lines().contains(
            QStringLiteral("JPEG: EXIF was present, replacing with new one...")));
        QCOMPARE(exifOffsets(twice).size(), 1);
        QCOMPARE(twice.size(), once.size());
        QExifImageHeader header;
        QVERIFY(header.loadFromJpeg(twice));
        QCOMPARE(header.value(QExifImageHeader::DateTimeOriginal).toDateTime(), later);
        // The same stamp again changes nothing.
        QCOMPARE(stamped(twice, later), twice);
    }

    // An image written by other software: its old EXIF goes (one new segment in
    // its place), XMP and everything else stay, and the file shrinks cleanly.
    void foreignMetadata()
    {
        Tool tool(encode());
        const QString bigComment(3000, QLatin1Char('c'));
        tool.run({QStringLiteral("-overwrite_original"), QStringLiteral("-EXIF:Make=Acme"),
                  QStringLiteral("-EXIF:UserComment=") + bigComment,
                  QStringLiteral("-XMP-dc:Title=Keep me")});
        const QByteArray input = tool.bytes();
        QCOMPARE(exifOffsets(input).size(), 1);
        const int xmp = input.indexOf("http://ns.adobe.com/xap/1.0/");
        QVERIFY(xmp > 0);
        const int xmpStart = xmp - 4;
        const QByteArray xmpSegment = input.mid(xmpStart, 2 + be16(input, xmpStart + 2));

        QByteArray data = input;
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        QVERIFY(rewriteJpegExif(&buffer, stamp, QStringLiteral("Tavo test")));
        QVERIFY(data.size() < input.size() - 2500);
        QCOMPARE(exifOffsets(data).size(), 1);
        QCOMPARE(data.count(xmpSegment), 1);
        QVERIFY(data.endsWith(input.right(input.size() - input.lastIndexOf("\xFF\xDA"))));

        Tool after(data);
        const QString tags = after.run(
            {QStringLiteral("-s"), QStringLiteral("-EXIF:all"), QStringLiteral("-XMP-dc:Title")});
        QVERIFY2(tags.contains(QStringLiteral("Title                           : Keep me")),
                 qPrintable(tags));
        QVERIFY2(tags.contains(QStringLiteral("Software                        : Tavo test")),
                 qPrintable(tags));
        QVERIFY2(!tags.contains(QStringLiteral("Acme")), qPrintable(tags));
        const QString validate = after.run({QStringLiteral("-validate"), QStringLiteral("-error"),
                                            QStringLiteral("-warning"), QStringLiteral("-a")});
        QCOMPARE(validate, QStringLiteral("Validate                        : OK"));
    }

    void layoutsOutsideTheEncodersKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QByteArray base = encode();
        const int app0End = 4 + be16(base, 4);
        const int eoi = base.size() - 2;
        QTest::newRow("progressive, several scans") << encode(true);
        QTest::newRow("no APP0") << base.left(2) + base.mid(app0End);
        QTest::newRow("fill bytes and data after the end")
            << base.left(app0End) + QByteArray("\xFF\xFF\xFF", 3) +
                   base.mid(app0End + 1, eoi - app0End - 1) +
                   QByteArray("\xFF\xD9trailing bytes", 16);
        QTest::newRow("length-2 segment and a comment")
            << base.left(app0End) +
                   QByteArray("\xFF\xEF\x00\x02\xFF\xFE\x00\x05"
                              "abc",
                              11) +
                   base.mid(app0End);
        QTest::newRow("two EXIF segments")
            << stamped(stamped(base)).left(app0End) + stamped(base).mid(app0End);
    }
    void layoutsOutsideTheEncodersKeepTheirBytes()
    {
        QFETCH(QByteArray, input);
        const QByteArray out = stamped(input);
        QVERIFY(!out.isEmpty());
        QCOMPARE(exifOffsets(out).size(), 1);
        // Removing the EXIF segments from both sides leaves the same bytes.
        auto withoutExif = [](QByteArray b) {
            for (int at : [&] {
                     auto l = exifOffsets(b);
                     std::reverse(l.begin(), l.end());
                     return l;
                 }())
                b.remove(at, 2 + be16(b, at + 2));
            return b;
        };
        QCOMPARE(withoutExif(out), withoutExif(input));
        QExifImageHeader header;
        QVERIFY(header.loadFromJpeg(out));
        QCOMPARE(header.value(QExifImageHeader::DateTimeOriginal).toDateTime(), stamp);
        QCOMPARE(QImage::fromData(out).size(), QSize(64, 48));
    }

    void notAJpegIsRefused_data()
    {
        QTest::addColumn<QByteArray>("input");
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture().save(&png, "PNG");
        const QByteArray jpeg = encode();
        QTest::newRow("png") << png.data();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\xFF", 1);
        QTest::newRow("SOI only") << QByteArray("\xFF\xD8", 2);
        QTest::newRow("cut inside a segment") << jpeg.left(30);
        QTest::newRow("length beyond the end")
            << jpeg.left(4) + QByteArray("\xFF\xFF") + jpeg.mid(6);
        QTest::newRow("length below 2") << jpeg.left(4) + QByteArray("\x00\x01", 2) + jpeg.mid(6);
        QTest::newRow("garbage between segments") << jpeg.left(20) + "x" + jpeg.mid(20);
    }
    void notAJpegIsRefused()
    {
        QFETCH(QByteArray, input);
        QByteArray data = input;
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        QVERIFY(!rewriteJpegExif(&buffer, stamp));
        QCOMPARE(data, input);
        stampJpegExif(&buffer, stamp);
        QCOMPARE(data, input);
    }

    void sequentialDeviceIsRefused()
    {
        QProcess cat;
        cat.start(QStringLiteral("cat"), QStringList{});
        QVERIFY(cat.waitForStarted());
        QVERIFY(!rewriteJpegExif(&cat, stamp));
        cat.closeWriteChannel();
        cat.waitForFinished();
    }

    void stampOpensTheEncodersBuffer()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture().save(&buffer, "JPEG", 80);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        stampJpegExif(&buffer);
        QVERIFY(buffer.isOpen());
        QExifImageHeader header;
        QVERIFY(header.loadFromJpeg(buffer.data()));
        const QDateTime when = header.value(QExifImageHeader::DateTimeOriginal).toDateTime();
        QVERIFY(when >= before && when <= QDateTime::currentDateTime());
        QCOMPARE(header.value(QExifImageHeader::Software).toString(), exifSoftwareText());
        QVERIFY(exifSoftwareText().startsWith(QStringLiteral("Tavo 0.1.446 ")));
    }

    void unopenableDeviceIsLeftAlone()
    {
        QFile missing(QStringLiteral("/nonexistent-dir/picture.jpg"));
        LogCapture log;
        stampJpegExif(&missing, stamp);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("jpgExif not open")});
        QVERIFY(!QFile::exists(missing.fileName()));
    }
};

TAVO_TEST_MAIN(TestJpegExif)
#include "tst_jpegexif.moc"
