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
#include <functional>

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
    // The limit holds still all through: the counting window outlasts the test, so no
    // recount moves it, however many packets a second this machine encodes.
    constexpr int limit = 100;
    // The encoder starts a key packet every fps frames: a drop frees one such group.
    constexpr int group = fps;
    ScreenshotEncoder::setRateWindowMs(3600 * 1000);
    ScreenshotEncoder::resetBufferLimits(limit);
    ContinuosRecorder recorder;
    QSignalSpy interrupted(&recorder, &ContinuosRecorder::interrupted);
    int error = 0;
    QVERIFY(recorder.start(m_dir.filePath(QStringLiteral("memory.mp4")), &error, noiseArea, 1.0));
    QElapsedTimer clock;
    clock.start();
    int mostPackets = 0;
    // Polls the buffer until done() holds, keeping the most packets it held.
    const auto watch = [&](const std::function<bool()> &done) {
        while (!done() && recorder.isRecording() && clock.elapsed() < 240000) {
            mostPackets = qMax(mostPackets, recorder.bufferedPackets());
            QTest::qWait(20);
        }
        return done();
    };
    QVERIFY(watch([&] { return recorder.bufferedPackets() >= limit; }));
    const qint64 fullAt = clock.elapsed();
    // Past full until the buffer has turned over once, so the dropped groups' memory is
    // being used again.
    const qint64 fullBytes = recorder.bufferedBytes();
    const qint64 takenAtFull = ScreenshotEncoder::bufferedBytesTaken();
    QVERIFY(watch([&] { return ScreenshotEncoder::bufferedBytesTaken() - takenAtFull >= fullBytes; }));

    // Kept packets raise resident memory by their bytes, so a buffer that kept growing
    // would add about all it encoded in the time measured; one that drops its oldest groups
    // adds no more than the allocator's slack. The time measured lasts until the encoder
    // has made at least twice the bound's floor, however slowly this machine encodes.
    constexpr qint64 floorBytes = 16 * 1048576;
    const qint64 settledAt = clock.elapsed();
    const qint64 settledRss = residentBytes();
    const qint64 takenAtSettled = ScreenshotEncoder::bufferedBytesTaken();
    const auto encoded = [&] { return ScreenshotEncoder::bufferedBytesTaken() - takenAtSettled; };
    QVERIFY(watch([&] { return encoded() >= 2 * floorBytes; }));
    const qint64 laterAt = clock.elapsed();
    const qint64 laterRss = residentBytes();
    const qint64 encodedBytes = encoded();
    mostPackets = qMax(mostPackets, recorder.bufferedPackets());
    recorder.stop();
    QTest::qWait(100);
    const QString figures =
        QStringLiteral("full (%1 packets, %2) at %3 ms; RSS %4 at %5 ms, %6 at %7 ms, %8 "
                       "encoded between; at most %9 packets buffered")
            .arg(limit)
            .arg(megabytes(fullBytes))
            .arg(fullAt)
            .arg(megabytes(settledRss))
            .arg(settledAt)
            .arg(megabytes(laterRss))
            .arg(laterAt)
            .arg(megabytes(encodedBytes))
            .arg(mostPackets);
    qInfo().noquote() << figures;
    QCOMPARE(interrupted.count(), 0);
    QVERIFY2(laterRss - settledRss < encodedBytes / 2, qPrintable(figures));
    // The limit, and the packets that came before the oldest group was dropped.
    QVERIFY2(mostPackets <= limit + group, qPrintable(figures));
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
    qInfo().noquote() << trace.join(QStringLiteral("; "));
    // A thread of the last recorder may still be on its way out (a loaded machine ends it
    // late); one left behind by each save never goes.
    QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= baselineThreads,
                              qPrintable(QStringLiteral("%1 threads now\n").arg(threadCount()) +
                                         trace.join('\n')),
                              scaledMs(5000));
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
