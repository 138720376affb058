#include "mediafiles.h"

#include "gallery/videoframeextractor.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include "testmain.h"

// Thumbnails of real recordings made by ffmpeg, and files that are not recordings.
class TestVideoFrameExtractor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstFrameOfARecording();
    void frameAtAPosition();
    void scaledToTheBox();
    void answersOnTheObjectsThread();
    void badFiles_data();
    void badFiles();
    void aNewRunDropsTheOldAnswer();
    void deletedExtractorGetsNoAnswer();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestVideoFrameExtractor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(MediaFiles::makeSolidVideo(path("red.mp4"), "red", 1));
    QVERIFY(MediaFiles::makeSolidVideo(path("blue.mp4"), "blue", 1));
    // Red for a second, then green.
    QVERIFY(MediaFiles::ffmpeg(
        {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25:d=1", "-f", "lavfi", "-i",
         "color=c=0x00ff00:size=64x48:rate=25:d=1", "-filter_complex", "[0][1]concat=n=2:v=1",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path("twotone.mp4")}));
    QVERIFY(MediaFiles::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "1",
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                path("wide.mp4")}));
    QVERIFY(MediaFiles::ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440", "-t", "1", "-c:a", "aac", path("sound.mp4")}));

    QFile red(path("red.mp4"));
    QVERIFY(red.open(QIODevice::ReadOnly));
    const QByteArray bytes = red.readAll();
    auto write = [this](const QString &name, const QByteArray &data) {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    QVERIFY(write("empty.mp4", QByteArray()));
    QVERIFY(write("truncated.mp4", bytes.left(bytes.size() / 3)));
    QVERIFY(write("head.mp4", bytes.left(64)));
    QVERIFY(write("text.mp4", "this is not a video\n"));
}

void TestVideoFrameExtractor::cleanupTestCase()
{
    VideoFrameExtractor::waitForAll();
}

namespace {
bool near(QRgb pixel, QColor colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40 &&
           qAbs(qBlue(pixel) - colour.blue()) < 40;
}
} // namespace

void TestVideoFrameExtractor::firstFrameOfARecording()
{
    QString error;
    const QImage frame = VideoFrameExtractor::frameAt(path("red.mp4"), 0, 10000, QSize(), &error);
    QVERIFY2(!frame.isNull(), qPrintable(error));
    QCOMPARE(frame.size(), QSize(64, 48));
    QCOMPARE(frame.format(), QImage::Format_ARGB32);
    QVERIFY(near(frame.pixel(32, 24), Qt::red));
}

void TestVideoFrameExtractor::frameAtAPosition()
{
    QString error;
    const QImage start = VideoFrameExtractor::frameAt(path("twotone.mp4"), 0, 100, QSize(), &error);
    const QImage later =
        VideoFrameExtractor::frameAt(path("twotone.mp4"), 1500, 100, QSize(), &error);
    QVERIFY2(!later.isNull(), qPrintable(error));
    QVERIFY(near(start.pixel(10, 10), Qt::red));
    QVERIFY(near(later.pixel(10, 10), QColor(0, 255, 0)));
    // Past the end: the last frame there is.
    const QImage past =
        VideoFrameExtractor::frameAt(path("twotone.mp4"), 60000, 100, QSize(), &error);
    QVERIFY2(!past.isNull(), qPrintable(error));
    QVERIFY(near(past.pixel(10, 10), QColor(0, 255, 0)));
}

void TestVideoFrameExtractor::scaledToTheBox()
{
    QString error;
    const QImage frame =
        VideoFrameExtractor::frameAt(path("wide.mp4"), 0, 10000, QSize(200, 200), &error);
    QVERIFY2(!frame.isNull(), qPrintable(error));
    QCOMPARE(frame.size(), QSize(200, 112));
}

void TestVideoFrameExtractor::answersOnTheObjectsThread()
{
    VideoFrameExtractor extractor;
    extractor.setSource(path("blue.mp4"));
    QThread *answeredOn = nullptr;
    QImage got;
    connect(&extractor, &VideoFrameExtractor::frameExtracted, this, [&](const QImage &frame) {
        answeredOn = QThread::currentThread();
        got = frame;
    });
    QSignalSpy errors(&extractor, &VideoFrameExtractor::error);
    extractor.extract();
    QTRY_VERIFY_WITH_TIMEOUT(!got.isNull(), 10000);
    QCOMPARE(answeredOn, QThread::currentThread());
    QVERIFY(near(got.pixel(5, 5), Qt::blue));
    QCOMPARE(errors.count(), 0);
}

void TestVideoFrameExtractor::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "empty.mp4";
    QTest::newRow("truncated") << "truncated.mp4";
    QTest::newRow("only a head") << "head.mp4";
    QTest::newRow("text") << "text.mp4";
    QTest::newRow("sound only") << "sound.mp4";
    QTest::newRow("missing") << "missing.mp4";
    QTest::newRow("a folder") << ".";
}

void TestVideoFrameExtractor::badFiles()
{
    QFETCH(QString, name);
    VideoFrameExtractor extractor;
    extractor.setSource(path(name));
    QSignalSpy frames(&extractor, &VideoFrameExtractor::frameExtracted);
    QSignalSpy errors(&extractor, &VideoFrameExtractor::error);
    extractor.extract();
    QTRY_COMPARE_WITH_TIMEOUT(frames.count() + errors.count(), 1, 10000);
    if (name == "truncated.mp4" && frames.count() == 1)
        return; // a third of a file may still hold whole frames: a picture is fine then
    QCOMPARE(errors.count(), 1);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
}

void TestVideoFrameExtractor::aNewRunDropsTheOldAnswer()
{
    VideoFrameExtractor extractor;
    QList<QImage> frames;
    connect(&extractor, &VideoFrameExtractor::frameExtracted, this,
            [&](const QImage &frame) { frames.append(frame); });
    extractor.setSource(path("red.mp4"));
    extractor.extract();
    extractor.setSource(path("blue.mp4"));
    extractor.extract();
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 1, 10000);
    VideoFrameExtractor::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(frames.size(), 1);
    QVERIFY(near(frames.at(0).pixel(5, 5), Qt::blue));
}

void TestVideoFrameExtractor::deletedExtractorGetsNoAnswer()
{
    int answers = 0;
    auto *extractor = new VideoFrameExtractor;
    connect(extractor, &VideoFrameExtractor::frameExtracted, this, [&] { ++answers; });
    extractor->setSource(path("wide.mp4"));
    extractor->extract();
    delete extractor;
    VideoFrameExtractor::waitForAll();
    QCoreApplication::processEvents();
    QCOMPARE(answers, 0);
}

TAVO_TEST_GUILESS_MAIN(TestVideoFrameExtractor)
#include "tst_videoframeextractor.moc"
