// The continuous recorder on a private X server: the saved file holds the last stretch,
// starts at a key frame, carries its index first, and an ended input is reported.
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "recording/continuosrecorder.h"
#include "recording/continuoussavename.h"
#include "recording/nativescreenrecorder.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
std::atomic<int> g_reads{0};

// Reads 15 pictures, then reports a lost input.
int failingReader(AVFormatContext *context, AVPacket *packet)
{
    if (++g_reads > 15)
        return AVERROR(EIO);
    return av_read_frame(context, packet);
}

QStringList g_log;
QtMessageHandler g_previous = nullptr;
void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log << text;
    g_previous(type, context, text);
}

struct Frame
{
    double time = 0;
    bool key = false;
};

QVector<Frame> frames(const QString &path)
{
    const QByteArray out = MediaProbe::run(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "frame=pts_time,key_frame", "-of", "csv=p=0", path});
    QVector<Frame> result;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        result.append(Frame{fields.at(1).toDouble(), fields.at(0) == "1"});
    }
    return result;
}
} // namespace

class TestContinuosRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void savesTheLastStretch();
    void saveRightAfterStartWritesNothing();
    void nullAreaIsTheAvailableDesktop();
    void lostInputIsReportedOnce();
    void stopWithoutStartDoesNothing();
    void atomWalk_data();
    void atomWalk();
    void globalsHoldsOneRecorderAtATime();
    void desktopWindowIsWatched();
    void saveNameAvoidsTakenFiles_data();
    void saveNameAvoidsTakenFiles();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestContinuosRecorder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Globals::instance()->settings()->setUseAudioDevice(false);
    Globals::instance()->settings()->setVideorecMaxFPS(10);
    Globals::instance()->settings()->setScreenCaptureMethod(1);
}

void TestContinuosRecorder::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
}

void TestContinuosRecorder::init()
{
    g_reads = 0;
    NativeScreenRecorder::setPacketReader(nullptr);
    // The limit stays where the test puts it: the rate is never recounted.
    ScreenshotEncoder::setRateWindowMs(3600 * 1000);
    ScreenshotEncoder::resetBufferLimits(30);
}

void TestContinuosRecorder::cleanup()
{
    NativeScreenRecorder::setPacketReader(nullptr);
    ScreenshotEncoder::setRateWindowMs(0);
    ScreenshotEncoder::resetBufferLimits();
}

void TestContinuosRecorder::savesTheLastStretch()
{
    const QString file = path(QStringLiteral("stretch.mp4"));
    ContinuosRecorder recorder;
    QSignalSpy finished(&recorder, &ContinuosRecorder::finished);
    QSignalSpy interrupted(&recorder, &ContinuosRecorder::interrupted);
    int error = 0;
    QVERIFY(recorder.start(file, &error, QRect(40, 30, 320, 240), 1.0));
    // About 70 pictures at 10 fps: more than twice the 30-packet limit.
    QTest::qWait(7000);
    QVERIFY(recorder.saveBufferedVideo());
    recorder.stop();
    QVERIFY(finished.wait(10000));
    QCOMPARE(interrupted.count(), 0);

    const QVector<Frame> saved = frames(file);
    QVERIFY2(saved.size() >= 15, qPrintable(QString::number(saved.size())));
    // The oldest whole group goes once the limit is passed: at most the limit plus a group.
    QVERIFY2(saved.size() <= 30 + 10 + 1, qPrintable(QString::number(saved.size())));
    QVERIFY(saved.first().key);
    QCOMPARE(saved.first().time, 0.0);
    const QStringList boxes = MediaProbe::topLevelBoxes(file);
    QVERIFY2(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat"),
             qPrintable(boxes.join(',')));
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("width").toInt(), 320);
    QCOMPARE(video.value("height").toInt(), 240);
}

void TestContinuosRecorder::saveRightAfterStartWritesNothing()
{
    const QString file = path(QStringLiteral("early.mp4"));
    ContinuosRecorder recorder;
    QSignalSpy finished(&recorder, &ContinuosRecorder::finished);
    int error = 0;
    QVERIFY(recorder.start(file, &error, QRect(0, 0, 64, 48), 1.0));
    QVERIFY(!recorder.saveBufferedVideo());
    recorder.stop();
    QVERIFY(finished.wait(10000));
    QVERIFY(frames(file).isEmpty());
}

void TestContinuosRecorder::nullAreaIsTheAvailableDesktop()
{
    ContinuosRecorder recorder;
    int error = 0;
    QVERIFY(recorder.start(path(QStringLiteral("whole.mp4")), &error, QRect(), 1.0));
    QCOMPARE(recorder.area(),
             availableDesktopGeometry().translated(-virtualDesktopGeometry().topLeft()));
    recorder.stop();
}

void TestContinuosRecorder::lostInputIsReportedOnce()
{
    NativeScreenRecorder::setPacketReader(failingReader);
    ContinuosRecorder recorder;
    QSignalSpy interrupted(&recorder, &ContinuosRecorder::interrupted);
    QSignalSpy finished(&recorder, &ContinuosRecorder::finished);
    g_previous = qInstallMessageHandler(collect);
    g_log.clear();
    int error = 0;
    QVERIFY(recorder.start(path(QStringLiteral("lost.mp4")), &error, QRect(0, 0, 64, 48), 1.0));
    const bool ended = finished.wait(10000);
    QTest::qWait(300);
    qInstallMessageHandler(g_previous);
    QVERIFY(ended);
    QCOMPARE(interrupted.count(), 1);
    QVERIFY(!recorder.isRecording());
    QVERIFY2(!g_log.filter("continuous recording interrupted").isEmpty(),
             qPrintable(g_log.join('\n')));
}

void TestContinuosRecorder::stopWithoutStartDoesNothing()
{
    ContinuosRecorder recorder;
    QSignalSpy finished(&recorder, &ContinuosRecorder::finished);
    recorder.stop();
    QVERIFY(!recorder.saveBufferedVideo());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
}

namespace {
QByteArray atom(const char *type, const QByteArray &body)
{
    QByteArray out;
    const quint32 size = quint32(8 + body.size());
    out.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    return out + QByteArray(type, 4) + body;
}
} // namespace

void TestContinuosRecorder::atomWalk_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("containers entered, leaves skipped")
        << atom("ftyp", "isom0000") + atom("moov", atom("mvhd", "xxxx") + atom("trak", atom("tkhd", "y"))) +
               atom("mdat", "zzzzzz")
        << QStringList{"MP4: found ftyp atom, 16B", "MP4: found moov atom, 37B",
                       "MP4: found mvhd atom, 12B", "MP4: found trak atom, 17B",
                       "MP4: found tkhd atom, 9B", "MP4: found mdat atom, 14B"};
    QTest::newRow("size 0 ends the walk") << QByteArray(8, '\0') + atom("free", "")
                                          << QStringList();
    QTest::newRow("size past the end") << atom("mdat", "ab").replace(3, 1, "\x7f")
                                       << QStringList{"MP4: found mdat atom, 127B"};
}

void TestContinuosRecorder::atomWalk()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, logged);
    const QString file = path(QStringLiteral("atoms.mp4"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    out.close();
    g_previous = qInstallMessageHandler(collect);
    g_log.clear();
    QVERIFY(dumpMp4Atoms(file));
    QVERIFY(dumpMp4Atoms(path(QStringLiteral("missing.mp4"))));
    qInstallMessageHandler(g_previous);
    QCOMPARE(g_log.filter("MP4:"), logged);
}

void TestContinuosRecorder::globalsHoldsOneRecorderAtATime()
{
    Globals *globals = Globals::instance();
    ContinuosRecorder *first = globals->continuousRecorder();
    QVERIFY(first);
    QCOMPARE(globals->continuousRecorder(), first);
    int error = 0;
    QVERIFY(first->start(path(QStringLiteral("held.mp4")), &error, QRect(0, 0, 64, 48), 1.0));
    QPointer<ContinuosRecorder> watched(first);
    globals->deleteContinuousRecorder();
    QVERIFY(watched.isNull());
    ContinuosRecorder *second = globals->continuousRecorder();
    QVERIFY(second);
    QPointer<ContinuosRecorder> watchedSecond(second);
    // Destroyed elsewhere: the next call makes a new one.
    delete second;
    QVERIFY(watchedSecond.isNull());
    ContinuosRecorder *third = globals->continuousRecorder();
    QVERIFY(third);
    QVERIFY(!watchedSecond);
    globals->deleteContinuousRecorder();
}

void TestContinuosRecorder::desktopWindowIsWatched()
{
    Globals::instance()->watchDesktopWidget();
    QVERIFY(Globals::instance()->desktopWinId() != 0);
}

void TestContinuosRecorder::saveNameAvoidsTakenFiles_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "contiuous_0703_0905_04.mp4";
    QTest::newRow("taken once") << QStringList{"contiuous_0703_0905_04.mp4"}
                                << "contiuous_0703_0905_04_2.mp4";
    QTest::newRow("taken twice")
        << QStringList{"contiuous_0703_0905_04.mp4", "contiuous_0703_0905_04_2.mp4"}
        << "contiuous_0703_0905_04_3.mp4";
    QTest::newRow("another second taken") << QStringList{"contiuous_0703_0905_05.mp4"}
                                          << "contiuous_0703_0905_04.mp4";
}

void TestContinuosRecorder::saveNameAvoidsTakenFiles()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : taken) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 4));
    QCOMPARE(continuousSavePath(folder.path(), now), folder.filePath(expected));
}

TAVO_TEST_MAIN(TestContinuosRecorder)
#include "tst_continuosrecorder.moc"
