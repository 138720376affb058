// The encoder's shared state under plain threads: frames encoded on one thread while
// another writes the rolling buffer out. Only std::thread and std::atomic hand data
// between the threads, so a ThreadSanitizer build (scripts/sanitize.sh --thread) sees
// every ordering and reports only races of the encoder itself.
#include "mediaprobe.h"

#include "app/globals.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <atomic>
#include <thread>

namespace {
QImage solid(const QSize &size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 7) % 360, 200, 200));
    return image;
}
} // namespace

class TestEncoderThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bufferWriteWhileFramesArrive();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestEncoderThreads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Globals::instance()->settings()->setUseAudioDevice(false);
    Globals::instance()->settings()->setAllowHardwareAcceleratedVideoEncoding(false);
}

void TestEncoderThreads::bufferWriteWhileFramesArrive()
{
    ScreenshotEncoder::resetBufferLimits();
    const QSize size(320, 240);
    const QString file = m_dir.filePath(QStringLiteral("threads.mp4"));
    ScreenshotEncoder encoder;
    std::atomic<int> encoded{0};
    connect(
        &encoder, &ScreenshotEncoder::frameEncoded, &encoder, [&encoded] { ++encoded; },
        Qt::DirectConnection);
    QVERIFY(encoder.start(size, file, 30, nullptr, true));

    constexpr int frames = 150;
    std::vector<QImage> images;
    for (int i = 0; i < frames; ++i)
        images.push_back(solid(size, i));
    // The producer stops after the frame that made the 40th packet (or after the last) until
    // the write has begun, then goes on: the write meets arriving packets on any machine,
    // however fast either thread runs.
    std::atomic<bool> paused{false};
    std::atomic<bool> writing{false};
    std::thread producer([&] {
        for (int i = 0; i < frames; ++i) {
            encoder.encodeFrame(qRound64(i * 1000.0 / 30), images[size_t(i)]);
            if (!paused && (encoded.load() >= 40 || i == frames - 1)) {
                paused = true;
                while (!writing)
                    std::this_thread::yield();
            }
        }
    });
    while (!paused)
        std::this_thread::yield();
    const int encodedBeforeWrite = encoded.load();
    writing = true;
    const bool written = encoder.writeBufferedPackets();
    producer.join();
    QVERIFY2(encodedBeforeWrite >= 40, qPrintable(QString::number(encodedBeforeWrite)));
    QVERIFY(written);
    encoder.stopInternal();

    const int packets = MediaProbe::stream(MediaProbe::probe(file), "video")
                            .value("nb_read_packets")
                            .toString()
                            .toInt();
    // All the packets listed when the write began (one or more per frame counted) are in the
    // file, and at most one per frame.
    QVERIFY2(packets >= encodedBeforeWrite && packets <= frames,
             qPrintable(QStringLiteral("%1 of %2").arg(packets).arg(encodedBeforeWrite)));
}

TAVO_TEST_GUILESS_MAIN(TestEncoderThreads)
#include "tst_encoderthreads.moc"
