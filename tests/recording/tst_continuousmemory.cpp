// The continuous recorder over time on a private X server: its memory stops growing once
// the rolling buffer is full, and recorders made and released save after save leave no
// threads or memory behind.
#include "benchprocess.h"
#include "noisescreen.h"

#include "app/globals.h"
#include "processrunner.h"
#include "recording/continuosrecorder.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <unistd.h>

#include <algorithm>

namespace {
constexpr int fps = 30;
const QRect noiseArea(0, 0, 640, 360);

qint64 residentBytes()
{
    return processRssBytes(QCoreApplication::applicationPid());
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
} // namespace

class TestContinuousMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void memoryStopsGrowingOnceTheBufferIsFull();
    void savesLeaveNoThreadsOrMemoryBehind();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<NoiseScreen> m_noise;
};

void TestContinuousMemory::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back and adds shadow memory: resident memory is "
          "no measure of the recorder's here");
#endif
    QVERIFY(m_dir.isValid());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(fps);
    settings->setScreenCaptureMethod(1);
}

void TestContinuousMemory::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
}

void TestContinuousMemory::init()
{
    ScreenshotEncoder::resetBufferLimits();
    m_noise = std::make_unique<NoiseScreen>(noiseArea);
    m_noise->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_noise.get()));
}

void TestContinuousMemory::cleanup()
{
    m_noise.reset();
    ScreenshotEncoder::setRateWindowMs(0);
    ScreenshotEncoder::resetBufferLimits();
}

void TestContinuousMemory::memoryStopsGrowingOnceTheBufferIsFull()
{
    // A 1-s counting window at 30 fps gives a limit of about 300 packets (10 s).
    ScreenshotEncoder::setRateWindowMs(1000);
    ContinuosRecorder recorder;
    QSignalSpy interrupted(&recorder, &ContinuosRecorder::interrupted);
    int error = 0;
    QVERIFY(recorder.start(m_dir.filePath(QStringLiteral("memory.mp4")), &error, noiseArea, 1.0));
    QElapsedTimer clock;
    clock.start();

    // Full: the limit has been counted from the rate and the buffer has reached it.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > 2000 &&
                                 recorder.bufferedPackets() >= ScreenshotEncoder::packetLimit(),
                             scaledMs(40000));
    // A little past full, so the first dropped groups have been freed and refilled.
    QTest::qWait(2000);
    const qint64 filledAt = clock.elapsed();
    const qint64 filledRss = residentBytes();
    const qint64 filledBytes = recorder.bufferedBytes();
    // The buffer is a real part of the process: had it kept growing, its growth over the
    // same time again would pass the bound.
    QVERIFY2(filledBytes > filledRss / 10,
             qPrintable(megabytes(filledBytes) + " buffered of " + megabytes(filledRss)));

    QTest::qWait(int(filledAt));
    const qint64 laterRss = residentBytes();
    const int laterPackets = recorder.bufferedPackets();
    const int limit = ScreenshotEncoder::packetLimit();
    recorder.stop();
    QTest::qWait(100);
    const QString figures = QStringLiteral("RSS %1 at %2 ms, %3 at %4 ms; buffered %5 then %6 "
                                           "packets (limit %7)")
                                .arg(megabytes(filledRss))
                                .arg(filledAt)
                                .arg(megabytes(laterRss))
                                .arg(2 * filledAt)
                                .arg(megabytes(filledBytes))
                                .arg(laterPackets)
                                .arg(limit);
    qInfo().noquote() << figures;
    QCOMPARE(interrupted.count(), 0);
    QVERIFY2(laterRss <= filledRss + filledRss / 10, qPrintable(figures));
    // At most one group past the limit.
    QVERIFY2(laterPackets <= limit + fps + 1, qPrintable(figures));
}

void TestContinuousMemory::savesLeaveNoThreadsOrMemoryBehind()
{
    Globals *globals = Globals::instance();
    int baselineThreads = 0;
    QVector<qint64> rss;
    QStringList trace;
    constexpr int saves = 20;
    // Two rounds first settle the process's own pools and caches.
    for (int round = -2; round < saves; ++round) {
        if (round == 0)
            baselineThreads = threadCount();
        // As the main window does: the held recorder, deleted once it has finished.
        ContinuosRecorder *recorder = globals->continuousRecorder();
        QPointer<ContinuosRecorder> watched(recorder);
        connect(recorder, &ContinuosRecorder::finished, recorder, &QObject::deleteLater);
        int error = 0;
        const QString file = m_dir.filePath(QStringLiteral("save%1.mp4").arg(round + 2));
        QVERIFY2(recorder->start(file, &error, noiseArea, 1.0),
                 qPrintable(ContinuosRecorder::averrorToString(error)));
        // A save needs a few packets after a key packet; a recorder saves once.
        bool saved = false;
        QElapsedTimer waited;
        waited.start();
        while (!(saved = recorder->saveBufferedVideo()) && waited.elapsed() < scaledMs(15000))
            QTest::qWait(50);
        QVERIFY(saved);
        recorder->stop();
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), scaledMs(15000));
        QVERIFY(QFileInfo(file).size() > 0);
        if (round >= 0)
            rss << residentBytes();
        trace << QStringLiteral("%1: %2 threads, %3")
                     .arg(round)
                     .arg(threadCount())
                     .arg(megabytes(residentBytes()));
    }
    const int threads = threadCount();
    qInfo().noquote() << trace.join(QStringLiteral("; "));
    QVERIFY2(threads <= baselineThreads, qPrintable(trace.join('\n')));
    // The allocator gives memory back now and then, so single readings jump by several
    // megabytes: the lowest of the last five rounds against the lowest of the first five.
    // A recorder's encoder, frames and buffer left behind each round pass the bound well
    // before the twentieth.
    const qint64 first = *std::min_element(rss.cbegin(), rss.cbegin() + 5);
    const qint64 last = *std::min_element(rss.cend() - 5, rss.cend());
    QVERIFY2(last <= first + 8 * 1048576, qPrintable(trace.join('\n')));
}

TAVO_TEST_MAIN(TestContinuousMemory)
#include "tst_continuousmemory.moc"
