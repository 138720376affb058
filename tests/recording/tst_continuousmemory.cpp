// The continuous recorder over time on a private X server: its memory stops growing once
// the rolling buffer is full, and recorders made and released save after save leave no
// threads or memory behind.
#include "benchprocess.h"
#include "noisescreen.h"

#include "app/globals.h"
#include "processrunner.h"
#include "recording/continuosrecorder.h"
#include "recording/nativescreenrecorder.h"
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

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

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

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// What a leak would keep: the allocator's blocks in use, in every arena and in its own
// mappings (the encoder's, FFmpeg's and our pictures' blocks all come from it), and the
// System V shared memory mapped in (x11grab's pictures). Resident memory is no measure:
// it also counts what the allocator keeps after a free, several megabytes more or less
// from one save to the next, and none of a shared picture we never read.
struct Held
{
    qint64 heap = 0;
    qint64 shared = 0;
    qint64 total() const { return heap + shared; }
};

Held heldBytes()
{
    Held held;
    const struct mallinfo2 info = mallinfo2();
    held.heap = qint64(info.uordblks + info.hblkhd);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : maps.readAll().split('\n')) {
            if (!line.contains("/SYSV"))
                continue;
            const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
            held.shared +=
                range.value(1).toLongLong(nullptr, 16) - range.value(0).toLongLong(nullptr, 16);
        }
    }
    return held;
}

// What the leak rows keep of each save, as a recorder that never gave a buffer back would.
enum class Kept
{
    Nothing,
    // The device's buffer: shared memory the X server wrote the picture into.
    SharedPicture,
    // A picture-sized block of the allocator that the recorder decoded from.
    HeapPicture,
};
std::atomic<int> g_keep{int(Kept::Nothing)};
std::atomic<bool> g_keepNext{false};
std::mutex g_keptMutex;
std::vector<AVPacket *> g_kept;

// Reads the grab as the recorder does, and keeps the first picture read after g_keepNext
// was set.
int keepingReader(AVFormatContext *context, AVPacket *packet)
{
    const int rc = av_read_frame(context, packet);
    if (rc < 0 || !g_keepNext.exchange(false))
        return rc;
    if (g_keep == int(Kept::HeapPicture)) {
        AVPacket *copy = av_packet_alloc();
        if (copy && av_new_packet(copy, packet->size) == 0 &&
            av_packet_copy_props(copy, packet) == 0) {
            memcpy(copy->data, packet->data, size_t(packet->size));
            av_packet_unref(packet);
            av_packet_move_ref(packet, copy);
        }
        av_packet_free(&copy);
    }
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_kept.push_back(av_packet_clone(packet));
    return rc;
}

void releaseKept()
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    for (AVPacket *packet : g_kept)
        av_packet_free(&packet);
    g_kept.clear();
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
    void savesLeaveNoThreadsOrMemoryBehind_data();
    void savesLeaveNoThreadsOrMemoryBehind();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<NoiseScreen> m_noise;
};

void TestContinuousMemory::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back and adds shadow memory: neither resident "
          "memory nor the allocator's figures measure the recorder's here");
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
    NativeScreenRecorder::setPacketReader(nullptr);
    g_keep = int(Kept::Nothing);
    releaseKept();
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

void TestContinuousMemory::savesLeaveNoThreadsOrMemoryBehind_data()
{
    QTest::addColumn<int>("kept");
    QTest::newRow("nothing kept") << int(Kept::Nothing);
    // The rows that leak show that the bound catches a leak of one picture a save.
    QTest::newRow("a grab kept each save") << int(Kept::SharedPicture);
    QTest::newRow("a heap copy kept each save") << int(Kept::HeapPicture);
}

void TestContinuousMemory::savesLeaveNoThreadsOrMemoryBehind()
{
    QFETCH(int, kept);
    g_keep = kept;
    if (kept != int(Kept::Nothing))
        NativeScreenRecorder::setPacketReader(keepingReader);
    Globals *globals = Globals::instance();
    int baselineThreads = 0;
    QVector<qint64> held;
    QStringList trace;
    constexpr int saves = 20;
    // Two rounds first settle the process's own pools and caches.
    for (int round = -2; round < saves; ++round) {
        if (round == 0)
            baselineThreads = threadCount();
        g_keepNext = true;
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
        const Held now = heldBytes();
        if (round >= 0)
            held << now.total();
        trace << QStringLiteral("%1: %2 threads, held %3 (heap %4, shared %5), RSS %6")
                     .arg(round)
                     .arg(threadCount())
                     .arg(megabytes(now.total()))
                     .arg(megabytes(now.heap))
                     .arg(megabytes(now.shared))
                     .arg(megabytes(residentBytes()));
    }
    qInfo().noquote() << trace.join(QStringLiteral("; "));
    // A thread of the last recorder may still be on its way out (a loaded machine ends it
    // late); one left behind by each save never goes.
    QTRY_VERIFY2_WITH_TIMEOUT(threadCount() <= baselineThreads,
                              qPrintable(QStringLiteral("%1 threads now (%2), %3 at round 0\n")
                                             .arg(threadCount())
                                             .arg(threadNames().join(QStringLiteral(", ")))
                                             .arg(baselineThreads) +
                                         trace.join('\n')),
                              scaledMs(5000));
    // Fifteen saves lie between the lowest of the first five rounds and the lowest of the
    // last five: one picture of 0.9 MB kept a save adds 13 MB (the leak rows), a recorder's
    // encoder or buffer far more. The lowest of each five, so that a block freed a little
    // late at one reading counts for nothing.
    const qint64 first = *std::min_element(held.cbegin(), held.cbegin() + 5);
    const qint64 last = *std::min_element(held.cend() - 5, held.cend());
    if (kept != int(Kept::Nothing))
        QEXPECT_FAIL("", "a picture kept each save is a leak the bound sees", Abort);
    QVERIFY2(last <= first + 8 * 1048576, qPrintable(trace.join('\n')));
}

TAVO_TEST_MAIN(TestContinuousMemory)
#include "tst_continuousmemory.moc"
