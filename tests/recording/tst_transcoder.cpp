#include "mediafiles.h"
#include "messagecapture.h"

#include "app/globals.h"
#include "recording/transcoder.h"
#include "recording/waitsaved.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Luma of each frame is 20 x its time in seconds, so a frame tells when it was taken.
bool makeTimecodeVideo(const QString &path)
{
    return MediaFiles::ffmpeg({"-f",        "lavfi",
                               "-i",        "color=c=black:size=161x121:rate=25:duration=10",
                               "-f",        "lavfi",
                               "-i",        "sine=frequency=440:sample_rate=44100:duration=10",
                               "-vf",       "geq=lum='clip(T*20,0,255)':cb=128:cr=128",
                               "-c:v",      "libx264",
                               "-preset",   "ultrafast",
                               "-pix_fmt",  "yuv444p",
                               "-c:a",      "aac",
                               "-shortest", path});
}

QString probeVideo(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height", "-of", "csv=p=0", path});
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// The mean luma of the first frame decoded from the position on.
double frameLuma(const QString &path, const QString &position = "0")
{
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-ss", position, "-i", path, "-frames:v", "1", "-f",
                            "rawvideo", "-pix_fmt", "gray", "-"});
    decode.waitForFinished(20000);
    const QByteArray bytes = decode.readAllStandardOutput();
    if (bytes.isEmpty())
        return -1;
    double sum = 0;
    for (char c : bytes)
        sum += uchar(c);
    return sum / bytes.size();
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString writeFake(const QTemporaryDir &dir, const QString &body)
{
    const QString path = dir.filePath("ffmpeg");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\nfor out; do :; done\n" + body.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Answers the next message box with Ok and keeps its title and text.
struct BoxWatcher
{
    QString title;
    QString text;
    QTimer timer;
    BoxWatcher()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }
};

WaitSaved *openProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<WaitSaved *>(w); window && window->isVisible())
            return window;
    return nullptr;
}
} // namespace

class TestTranscoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { MessageCapture::clear(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }
    void argumentList();
    void positions_data();
    void positions();
    void progress_data();
    void progress();
    void trimsInPlaceWithFfmpeg();
    void fakeRuns_data();
    void fakeRuns();
    void progressWindowFollowsOutput();
    void targetWithoutSuffixNamingTheSourceTrimsInPlace();

private:
    QTemporaryDir m_media;
    QString m_timecode;
};

void TestTranscoder::initTestCase()
{
    MessageCapture::install();
    QVERIFY(m_media.isValid());
    m_timecode = m_media.filePath("timecode.mp4");
    QVERIFY(makeTimecodeVideo(m_timecode));
}

void TestTranscoder::argumentList()
{
    const QStringList args = Transcoder::arguments("/in/a b.mp4", 2000, 5000, "/out/c.mp4");
    const QStringList expected{"-y",
                               "-i",
                               "/in/a b.mp4",
                               "-ss",
                               "00:00:02.000",
                               "-to",
                               "00:00:05.000",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-vf",
                               "scale=trunc(iw/2)*2:trunc(ih/2)*2",
                               "-map",
                               "0:v:0?",
                               "-c:a",
                               "copy",
                               "-map",
                               "0:a?",
                               "-sn",
                               "-map_chapters",
                               "0",
                               "-map_metadata",
                               "0",
                               "-f",
                               "mp4",
                               "-threads",
                               "0",
                               "-avoid_negative_ts",
                               "make_zero",
                               "-hide_banner",
                               "/out/c.mp4"};
    QCOMPARE(args.size(), 32);
    QCOMPARE(args, expected);
}

void TestTranscoder::positions_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00.000";
    QTest::newRow("h m s ms") << qint64(3723004) << "01:02:03.004";
    QTest::newRow("wraps after a day") << qint64(25LL * 3600000 + 1) << "01:00:00.001";
}

void TestTranscoder::positions()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(Transcoder::positionText(ms), text);
}

void TestTranscoder::progress_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<int>("percent");
    QTest::newRow("no time") << QByteArray("frame=  10 fps=0.0") << qint64(30) << 0;
    QTest::newRow("half") << QByteArray("frame=1 time=00:00:01.50 bitrate=1") << qint64(30) << 50;
    QTest::newRow("first of two") << QByteArray("time=00:00:00.60 x time=00:00:02.90") << qint64(30)
                                  << 20;
    QTest::newRow("past the end is 99") << QByteArray("time=00:01:00.00") << qint64(30) << 99;
    QTest::newRow("cut in the middle") << QByteArray("speed=1x time=00:00:0") << qint64(30) << 0;
    QTest::newRow("after a zero byte") << QByteArray("a\0time=00:00:01.50", 18) << qint64(30) << 0;
    QTest::newRow("short stretch, divisor 1") << QByteArray("time=00:00:00.05") << qint64(1) << 50;
}

void TestTranscoder::progress()
{
    QFETCH(QByteArray, chunk);
    QFETCH(qint64, divisor);
    QFETCH(int, percent);
    QCOMPARE(Transcoder::progressPercent(chunk, divisor), percent);
}

void TestTranscoder::trimsInPlaceWithFfmpeg()
{
    QTemporaryDir dir(QDir::tempPath() + "/clip.mp4-folder-XXXXXX");
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    auto *transcoder =
        new Transcoder(clip, clip, 2000, 5000, QPoint(300, 200), nullptr, TAVO_FFMPEG_LINK);
    QSignalSpy destroyed(transcoder, &QObject::destroyed);
    QVERIFY(openProgressWindow());
    QVERIFY(destroyed.wait(30000));
    QTRY_VERIFY(!openProgressWindow());

    QCOMPARE(gallery.count(), 1);
    QCOMPARE(gallery.first().first().toBool(), false);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
    QVERIFY(QFileInfo(dir.path()).fileName().startsWith("clip.mp4-folder-"));
    QCOMPARE(probeVideo(clip), QString("h264,160,120"));
    const qint64 duration = MediaFiles::probeDurationMs(clip);
    QVERIFY2(qAbs(duration - 3000) <= 100, qPrintable(QString::number(duration)));
    // One frame (40 ms) moves the luma by 0.8; 0.1 s by 2.
    const double atTwo = frameLuma(m_timecode, "2");
    QVERIFY(atTwo > 20);
    const double luma = frameLuma(clip);
    QVERIFY2(qAbs(luma - atTwo) <= 2, qPrintable(QString("%1 %2").arg(luma).arg(atTwo)));
    QCOMPARE(MediaFiles::probeAudioCodec(clip), QString("aac"));
}

void TestTranscoder::fakeRuns_data()
{
    QTest::addColumn<QString>("fake");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");
    const QString partial = "printf partial > \"$out\"; ";
    QTest::newRow("exit 1 in place") << partial + "exit 1" << true << "" << false << "code 1";
    QTest::newRow("exit 1 to a new file")
        << partial + "exit 1" << false << "copy.mp4" << false << "code 1";
    QTest::newRow("crash in place")
        << partial + "kill -SEGV $$" << true << "" << false << "unexpectedly";
    QTest::newRow("exit 0 without output") << "exit 0" << true << "" << false << "no video";
    QTest::newRow("exit 0 with an empty output")
        << ": > \"$out\"" << false << "copy.mp4" << false << "no video";
    QTest::newRow("missing program") << "MISSING" << true << "" << false << "No FFmpeg in ";
    QTest::newRow("target without suffix")
        << "printf video > \"$out\"" << false << "copy" << true << "";
    QTest::newRow("capital suffix gets one more")
        << "printf video > \"$out\"" << false << "copy.MP4" << true << "";
}

void TestTranscoder::fakeRuns()
{
    QFETCH(QString, fake);
    QFETCH(bool, inPlace);
    QFETCH(QString, target);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    const QByteArray original = digest(clip);
    const QString program =
        fake == "MISSING" ? programs.filePath("ffmpeg") : writeFake(programs, fake);
    const QString to = inPlace ? clip : dir.filePath(target);
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    BoxWatcher box;
    QPointer<Transcoder> transcoder =
        new Transcoder(clip, to, 1000, 2000, QPoint(100, 100), nullptr, program);
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 10000);
    QTRY_VERIFY(!openProgressWindow());

    QCOMPARE(digest(clip), original);
    QStringList expected{"clip.mp4"};
    if (succeeds) {
        const QString written = to + ".mp4";
        QVERIFY(QFileInfo(written).isFile());
        expected << QFileInfo(written).fileName();
        QCOMPARE(gallery.count(), 1);
        QVERIFY(box.title.isEmpty());
    } else {
        QCOMPARE(gallery.count(), 0);
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
    }
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    if (fake == "MISSING") {
        QCOMPARE(box.title, QString("FFMPEG not found!"));
        QCOMPARE(box.text, QString("No FFmpeg in %1!").arg(QFileInfo(program).absoluteFilePath()));
    }
}

void TestTranscoder::progressWindowFollowsOutput()
{
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    const QString program = writeFake(programs, "echo 'frame=1 time=00:00:01.50 x' >&2; sleep 1; "
                                                "printf video > \"$out\"");
    QPointer<Transcoder> transcoder = new Transcoder(clip, dir.filePath("short.mp4"), 1000, 4000,
                                                     QPoint(100, 100), nullptr, program);
    WaitSaved *window = openProgressWindow();
    QVERIFY(window);
    QPointer<WaitSaved> guard(window);
    QCOMPARE(window->value(), 0);
    QTRY_COMPARE(window->value(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 10000);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(MessageCapture::count("Transcoder::ffmpeg  50") +
                MessageCapture::count("Transcoder::ffmpeg 50") >=
            1);
}

void TestTranscoder::targetWithoutSuffixNamingTheSourceTrimsInPlace()
{
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    // The fake copies its input to its output, so it fails when both are one file.
    const QString program =
        writeFake(programs, "[ \"$3\" != \"$out\" ] || exit 7; "
                            "cp \"$3\" \"$out.part\" && mv \"$out.part\" \"$out\"");
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    BoxWatcher box;
    QPointer<Transcoder> transcoder =
        new Transcoder(clip, dir.filePath("clip"), 0, 1000, QPoint(100, 100), nullptr, program);
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 10000);
    QCOMPARE(gallery.count(), 1);
    QVERIFY2(box.title.isEmpty(), qPrintable(box.text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
    QCOMPARE(digest(clip), digest(m_timecode));
}

QTEST_MAIN(TestTranscoder)
#include "tst_transcoder.moc"
