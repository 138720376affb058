#include "mediafiles.h"
#include "messagecapture.h"

#include "app/globals.h"
#include "recording/transcoder.h"
#include "recording/waitsaved.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include "testmain.h"

namespace {
// Luma of each frame is 20 x its time in seconds, so a frame tells when it was taken.
// A key frame every second, as the recorders write; the index first with faststart.
bool makeTimecodeVideo(const QString &path, bool faststart = false)
{
    QStringList args{"-f",       "lavfi",
                     "-i",       "color=c=black:size=161x121:rate=25:duration=10",
                     "-f",       "lavfi",
                     "-i",       "sine=frequency=440:sample_rate=44100:duration=10",
                     "-vf",      "geq=lum='clip(T*20,0,255)':cb=128:cr=128",
                     "-c:v",     "libx264",
                     "-preset",  "ultrafast",
                     "-g",       "25",
                     "-pix_fmt", "yuv444p",
                     "-c:a",     "aac",
                     "-shortest"};
    if (faststart)
        args << "-movflags"
             << "+faststart";
    return MediaFiles::ffmpeg(args << path);
}

// The first `bytes` of a file, as a download or a full disk leaves it.
bool writeTruncated(const QString &from, const QString &to, qint64 bytes)
{
    QFile in(from);
    QFile out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
           out.write(in.read(bytes)) == bytes;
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

// Every file of a folder, hidden ones too, with its digest.
QMap<QString, QByteArray> folderDigests(const QString &dir)
{
    QMap<QString, QByteArray> result;
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        result.insert(name, digest(QDir(dir).filePath(name)));
    return result;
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
    void realTrimsTouchOnlyTheChosenFile_data();
    void realTrimsTouchOnlyTheChosenFile();
    void unwritableFolderStartsNothing();
    void sourceRemovedDuringAnInPlaceTrim();
    void twoTrimsOfOneFileAtOnce();

private:
    QTemporaryDir m_media;
    QString m_timecode;
    QString m_faststart;
};

void TestTranscoder::initTestCase()
{
    MessageCapture::install();
    QVERIFY(m_media.isValid());
    m_timecode = m_media.filePath("timecode.mp4");
    QVERIFY(makeTimecodeVideo(m_timecode));
    m_faststart = m_media.filePath("faststart.mp4");
    QVERIFY(makeTimecodeVideo(m_faststart, true));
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
    QTest::addColumn<QString>("target"); // empty: in place
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");
    const QString partial = "printf partial > \"$out\"; ";
    // The fake's output is a copy of its input: a real video.
    const QString copies = "cp \"$3\" \"$out\"";
    QTest::newRow("exit 1 in place") << partial + "exit 1"
                                     << "" << false << false << "code 1";
    QTest::newRow("exit 1 to a new file") << partial + "exit 1"
                                          << "copy.mp4" << false << false << "code 1";
    QTest::newRow("exit 1 to an existing file") << partial + "exit 1"
                                                << "copy.mp4" << true << false << "code 1";
    QTest::newRow("crash in place") << partial + "kill -SEGV $$"
                                    << "" << false << false << "unexpectedly";
    QTest::newRow("exit 0 without output") << "exit 0"
                                           << "" << false << false << "no video";
    QTest::newRow("exit 0 with an empty output") << ": > \"$out\""
                                                 << "copy.mp4" << false << false << "no video";
    QTest::newRow("exit 0 with no video over an existing file")
        << partial + "exit 0"
        << "copy.mp4" << true << false << "no video";
    QTest::newRow("missing program") << "MISSING"
                                     << "" << false << false << "No FFmpeg in ";
    QTest::newRow("target without suffix") << copies << "copy" << false << true << "";
    QTest::newRow("capital suffix gets one more") << copies << "copy.MP4" << false << true << "";
    QTest::newRow("replaces the file chosen") << copies << "copy.mp4" << true << true << "";
    // "copy" was chosen, not the "copy.mp4" that exists: nothing runs.
    QTest::newRow("suffix added names an existing file")
        << copies << "copy" << true << false << "exists";
    QTest::newRow("quotes and a newline in the name")
        << copies << "a \"b\" 'c'\nd.mp4" << true << true << "";
}

void TestTranscoder::fakeRuns()
{
    QFETCH(QString, fake);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    const QString to = target.isEmpty() ? clip : dir.filePath(target);
    const QString written = target.isEmpty() || to.endsWith(".mp4") ? to : to + ".mp4";
    if (targetExists) {
        QFile user(written);
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("the user's own file");
    }
    const QMap<QString, QByteArray> before = folderDigests(dir.path());
    const QString program =
        fake == "MISSING" ? programs.filePath("ffmpeg") : writeFake(programs, fake);
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    BoxWatcher box;
    QPointer<Transcoder> transcoder =
        new Transcoder(clip, to, 1000, 2000, QPoint(100, 100), nullptr, program);
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 10000);
    QTRY_VERIFY(!openProgressWindow());

    QMap<QString, QByteArray> expected = before;
    if (succeeds) {
        // Only the chosen file changed, and it holds the fake's video.
        expected.insert(QFileInfo(written).fileName(), digest(m_timecode));
        QCOMPARE(gallery.count(), 1);
        QVERIFY(box.title.isEmpty());
    } else {
        QCOMPARE(gallery.count(), 0);
        QTRY_VERIFY(!box.text.isEmpty());
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
    }
    QCOMPARE(folderDigests(dir.path()), expected);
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
                                                "cp \"$3\" \"$out\"");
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

void TestTranscoder::realTrimsTouchOnlyTheChosenFile_data()
{
    QTest::addColumn<qint64>("sourceBytes"); // 0: the whole recording
    QTest::addColumn<QString>("target");     // empty: in place
    QTest::addColumn<QStringList>("userFiles");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<QString>("message"); // empty: the trim succeeds
    QTest::newRow("in place beside the user's _trim file")
        << qint64(0) << "" << QStringList{"clip_trim.mp4"} << qint64(5000) << "";
    QTest::newRow("over an existing name")
        << qint64(0) << "other.mp4" << QStringList{"other.mp4", "clip_trim.mp4"} << qint64(5000)
        << "";
    QTest::newRow("to a new name") << qint64(0) << "new.mp4" << QStringList{} << qint64(5000) << "";
    // The index is there but not the pictures: ffmpeg ends with 0 and writes no video.
    QTest::newRow("truncated source in place")
        << qint64(20000) << "" << QStringList{"clip_trim.mp4"} << qint64(5000) << "no video";
    QTest::newRow("truncated source over an existing name")
        << qint64(20000) << "other.mp4" << QStringList{"other.mp4"} << qint64(5000) << "no video";
    // Pictures up to about 4.7 s: 2 to 9 s gives less than asked.
    QTest::newRow("source that ends early")
        << qint64(60000) << "other.mp4" << QStringList{"other.mp4"} << qint64(9000) << "asked for";
    // Without its index ffmpeg cannot read the source and fails.
    QTest::newRow("source without index over an existing name")
        << qint64(4000) << "other.mp4" << QStringList{"other.mp4"} << qint64(5000) << "code";
}

// The real ffmpeg: every file the user had keeps its bytes unless it is the one chosen to
// be replaced, and that one is replaced only by a playable trim of the asked length.
void TestTranscoder::realTrimsTouchOnlyTheChosenFile()
{
    QFETCH(qint64, sourceBytes);
    QFETCH(QString, target);
    QFETCH(QStringList, userFiles);
    QFETCH(qint64, endMs);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    if (sourceBytes == 0)
        QVERIFY(QFile::copy(m_faststart, clip));
    else
        QVERIFY(writeTruncated(m_faststart, clip, sourceBytes));
    for (const QString &name : userFiles) {
        QFile user(dir.filePath(name));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("kept by the user: " + name.toUtf8());
    }
    const QString to = target.isEmpty() ? clip : dir.filePath(target);
    const QMap<QString, QByteArray> before = folderDigests(dir.path());
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    BoxWatcher box;
    QPointer<Transcoder> transcoder =
        new Transcoder(clip, to, 2000, endMs, QPoint(100, 100), nullptr, TAVO_FFMPEG_LINK);
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 30000);

    QMap<QString, QByteArray> after = folderDigests(dir.path());
    if (message.isEmpty()) {
        QVERIFY2(box.text.isEmpty(), qPrintable(box.text));
        QCOMPARE(gallery.count(), 1);
        const QString chosen = QFileInfo(to).fileName();
        QVERIFY(after.contains(chosen));
        QVERIFY(after.value(chosen) != before.value(chosen));
        QCOMPARE(probeVideo(to), QString("h264,160,120"));
        const qint64 duration = MediaFiles::probeDurationMs(to);
        // Within one key-frame interval (1 s) of the asked 3 s; re-encoded, it is exact.
        QVERIFY2(qAbs(duration - (endMs - 2000)) <= 100, qPrintable(QString::number(duration)));
        after.remove(chosen);
        QMap<QString, QByteArray> others = before;
        others.remove(chosen);
        QCOMPARE(after, others);
    } else {
        QTRY_VERIFY(!box.text.isEmpty());
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        QCOMPARE(gallery.count(), 0);
        QCOMPARE(after, before);
    }
}

void TestTranscoder::unwritableFolderStartsNothing()
{
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString marker = programs.filePath("ran");
    const QString program = writeFake(programs, "touch '" + marker + "'; cp \"$3\" \"$out\"");
    const QMap<QString, QByteArray> before = folderDigests(dir.path());
    BoxWatcher box;
    QPointer<Transcoder> transcoder = new Transcoder(clip, dir.filePath("plain/cut.mp4"), 0, 1000,
                                                     QPoint(100, 100), nullptr, program);
    QTRY_VERIFY(transcoder.isNull());
    QTRY_VERIFY(!box.text.isEmpty());
    QVERIFY2(box.text.contains("cannot be written in " + dir.filePath("plain")),
             qPrintable(box.text));
    QVERIFY(!QFileInfo::exists(marker));
    QCOMPARE(folderDigests(dir.path()), before);
}

void TestTranscoder::sourceRemovedDuringAnInPlaceTrim()
{
    QTemporaryDir programs;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_timecode, clip));
    // Opens its input at once and writes it out a moment later, as ffmpeg reads on.
    const QString program = writeFake(programs, "exec 3<\"$3\"; sleep 1; cat <&3 > \"$out\"");
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    BoxWatcher box;
    QPointer<Transcoder> transcoder =
        new Transcoder(clip, clip, 0, 1000, QPoint(100, 100), nullptr, program);
    QTest::qWait(300);
    QVERIFY(QFile::remove(clip));
    QTRY_VERIFY_WITH_TIMEOUT(transcoder.isNull(), 10000);
    QTRY_VERIFY(!box.text.isEmpty());
    QVERIFY2(box.text.contains("was removed during the trim"), qPrintable(box.text));
    QCOMPARE(gallery.count(), 0);
    // The user removed it: it does not come back, and nothing of the trim stays.
    QCOMPARE(folderDigests(dir.path()), (QMap<QString, QByteArray>()));
}

void TestTranscoder::twoTrimsOfOneFileAtOnce()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(QFile::copy(m_faststart, clip));
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);

    // Two in-place trims: each replaces the source with a whole trim; nothing else stays.
    // On a loaded machine the second ffmpeg may open the source only after the first trim
    // replaced it, and then finds its range past that trim's end: it says so, and the
    // source stays the first trim.
    auto failures = std::make_unique<BoxWatcher>();
    QPointer<Transcoder> first =
        new Transcoder(clip, clip, 2000, 5000, QPoint(100, 100), nullptr, TAVO_FFMPEG_LINK);
    QPointer<Transcoder> second =
        new Transcoder(clip, clip, 1000, 3000, QPoint(100, 100), nullptr, TAVO_FFMPEG_LINK);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), scaledMs(30000));
    QTest::qWait(200);
    if (failures->text.isEmpty()) {
        QCOMPARE(gallery.count(), 2);
    } else {
        qInfo().noquote() << "one trim read the other's result:" << failures->text;
        QVERIFY2(failures->text.startsWith("FFmpeg wrote"), qPrintable(failures->text));
        QCOMPARE(gallery.count(), 1);
    }
    failures.reset();
    QCOMPARE(folderDigests(dir.path()).keys(), QStringList{"clip.mp4"});
    QCOMPARE(probeVideo(clip), QString("h264,160,120"));
    const qint64 duration = MediaFiles::probeDurationMs(clip);
    QVERIFY2(qAbs(duration - 3000) <= 100 || qAbs(duration - 2000) <= 100,
             qPrintable(QString::number(duration)));

    // Two trims to one new name: the first to finish makes it, the second leaves it alone.
    gallery.clear();
    QVERIFY(QFile::remove(clip));
    QVERIFY(QFile::copy(m_faststart, clip));
    const QString cut = dir.filePath("cut.mp4");
    BoxWatcher box;
    first = new Transcoder(clip, cut, 2000, 5000, QPoint(100, 100), nullptr, TAVO_FFMPEG_LINK);
    second = new Transcoder(clip, cut, 1000, 3000, QPoint(100, 100), nullptr, TAVO_FFMPEG_LINK);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), scaledMs(30000));
    QTRY_VERIFY(!box.text.isEmpty());
    QVERIFY2(box.text.contains("was made during the trim"), qPrintable(box.text));
    QCOMPARE(gallery.count(), 1);
    QCOMPARE(folderDigests(dir.path()).keys(), (QStringList{"clip.mp4", "cut.mp4"}));
    QCOMPARE(digest(clip), digest(m_faststart));
    QCOMPARE(probeVideo(cut), QString("h264,160,120"));
}

TAVO_TEST_MAIN(TestTranscoder)
#include "tst_transcoder.moc"
