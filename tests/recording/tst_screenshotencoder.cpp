// The video encoder on real FFmpeg output, checked with ffprobe: direct mode, the
// rolling buffer, start failures, bad input and the library's log lines.
#include "mediaprobe.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "recording/ffmpeglog.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"
#include "settingshome.h"

#include "../capture_frame/smalldisk.h"

#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {
std::atomic<qint64> g_fakeNow{0};
qint64 fakeNow()
{
    return g_fakeNow.load();
}

QImage solid(const QSize &size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 7) % 360, 200, 200));
    return image;
}

qint64 frameTime(int index, int fps)
{
    return qRound64(index * 1000.0 / fps);
}

AVPacket *makePacket(qint64 pts, bool key)
{
    AVPacket *packet = av_packet_alloc();
    av_new_packet(packet, 16);
    packet->pts = packet->dts = pts;
    if (key)
        packet->flags |= AV_PKT_FLAG_KEY;
    return packet;
}
} // namespace

class TestScreenshotEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void directRecordingIsWholeAndTimed();
    void unchangedPicturesAreEncodedAsGiven();
    void threadsFollowPictureSize_data();
    void threadsFollowPictureSize();
    void bufferDropsAndRecounts_data();
    void bufferDropsAndRecounts();
    void bufferWrites_data();
    void bufferWrites();
    void bufferWriteWhileFramesArrive();
    void startFailures_data();
    void startFailures();
    void badFrames();
    void stopTwiceAndFramesAfterStop();
    void failedWritesAreReportedOnce_data();
    void failedWritesAreReportedOnce();
    void logLinesStayWhole();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void recordFrames(EncoderOnThread &run, int count, int fps, const QSize &size);

    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestScreenshotEncoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Globals::instance()->settings()->setUseAudioDevice(false);
}

void TestScreenshotEncoder::init()
{
    ScreenshotEncoder::resetBufferLimits();
    Globals::instance()->settings()->setAllowHardwareAcceleratedVideoEncoding(false);
}

void TestScreenshotEncoder::cleanup()
{
    RecordingClock::setSource(nullptr);
    ScreenshotEncoder::resetBufferLimits();
    Globals::instance()->settings()->setAllowHardwareAcceleratedVideoEncoding(false);
}

void TestScreenshotEncoder::recordFrames(EncoderOnThread &run, int count, int fps,
                                         const QSize &size)
{
    for (int i = 0; i < count; ++i)
        emit run.encoder->encodeRequest(frameTime(i, fps), solid(size, i));
}

void TestScreenshotEncoder::directRecordingIsWholeAndTimed()
{
    EncoderOnThread run;
    const QSize size(640, 360);
    int code = 1;
    QVERIFY(run.encoder->start(size, path("direct.mp4"), 30, &code, false));
    QCOMPARE(run.encoder->fileName(), path("direct.mp4"));
    recordFrames(run, 300, 30, size);
    QVERIFY(run.stopAndWait());

    const QJsonObject probed = MediaProbe::probe(path("direct.mp4"));
    const QJsonObject video = MediaProbe::stream(probed, "video");
    QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(video.value("profile").toString(), QStringLiteral("Main"));
    QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
    QCOMPARE(video.value("width").toInt(), 640);
    QCOMPARE(video.value("height").toInt(), 360);
    QCOMPARE(video.value("nb_read_packets").toString(), QStringLiteral("300"));
    QVERIFY(MediaProbe::stream(probed, "audio").isEmpty());

    const QJsonObject format = probed.value("format").toObject();
    QVERIFY2(qAbs(format.value("duration").toString().toDouble() - 10.0) <= 0.05,
             qPrintable(format.value("duration").toString()));
    const QJsonObject tags = format.value("tags").toObject();
    QCOMPARE(tags.value("description").toString(), ApiConstants::serviceDomain());
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                .match(tags.value("date").toString())
                .hasMatch());

    const QVector<qint64> times = MediaProbe::packetTimesMs(path("direct.mp4"), "v:0");
    QCOMPARE(times.size(), 300);
    QCOMPARE(MediaProbe::frameColours(path("direct.mp4"), QRect(0, 0, 16, 16)).size(), 300);
    QCOMPARE(times.first(), 0);
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] == 33 || times[i] - times[i - 1] == 34,
                 qPrintable(QString::number(times[i] - times[i - 1])));

    const QStringList boxes = MediaProbe::topLevelBoxes(path("direct.mp4"));
    QVERIFY2(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat"),
             qPrintable(boxes.join(',')));

    // The same encoder makes the next recording.
    QVERIFY(run.encoder->start(size, path("second.mp4"), 30, &code, false));
    recordFrames(run, 45, 30, size);
    QVERIFY(run.stopAndWait());
    QCOMPARE(MediaProbe::stream(MediaProbe::probe(path("second.mp4")), "video")
                 .value("nb_read_packets")
                 .toString(),
             QStringLiteral("45"));
}

void TestScreenshotEncoder::unchangedPicturesAreEncodedAsGiven()
{
    // An unchanged picture reuses the last conversion: the same image, a copy of it,
    // one differing in a corner only, and a return to an earlier picture. Every frame
    // shows, the last one too (B-frames reorder it before the end).
    const QSize size(320, 240);
    QImage blue(size, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    QImage cornered = blue.copy();
    for (int y = size.height() - 16; y < size.height(); ++y)
        for (int x = size.width() - 16; x < size.width(); ++x)
            cornered.setPixel(x, y, qRgb(255, 255, 255));
    QImage red(size, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QVector<QPair<QImage, QColor>> frames = {
        {blue, Qt::blue},      {blue, Qt::blue}, {blue.copy(), Qt::blue}, {cornered, Qt::white},
        {cornered, Qt::white}, {red, Qt::red},   {blue, Qt::blue},        {blue, Qt::blue},
    };
    EncoderOnThread run;
    QVERIFY(run.encoder->start(size, path("unchanged.mp4"), 30, nullptr, false));
    for (int i = 0; i < frames.size(); ++i)
        emit run.encoder->encodeRequest(frameTime(i, 30), frames[i].first);
    QVERIFY(run.stopAndWait());

    const QVector<QColor> corners =
        MediaProbe::frameColours(path("unchanged.mp4"), QRect(304, 224, 16, 16));
    QCOMPARE(corners.size(), frames.size());
    for (int i = 0; i < frames.size(); ++i) {
        const QColor want = frames[i].second;
        const QColor got = corners[i];
        QVERIFY2(qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40 &&
                     qAbs(got.blue() - want.blue()) < 40,
                 qPrintable(QString("frame %1: %2 for %3").arg(i).arg(got.name(), want.name())));
    }
}

void TestScreenshotEncoder::threadsFollowPictureSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("640x360") << QSize(640, 360) << 0;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 4;
}

void TestScreenshotEncoder::threadsFollowPictureSize()
{
    // A small picture is encoded without a pool of slice threads woken for every frame.
    QFETCH(QSize, size);
    QFETCH(int, maxThreads);
    EncoderOnThread run;
    const auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const int before = threads();
    QVERIFY(run.encoder->start(size, path("threads.mp4"), 30, nullptr, false));
    recordFrames(run, 10, 30, size);
    const int during = threads();
    QVERIFY(run.stopAndWait());
    QVERIFY2(during - before <= maxThreads,
             qPrintable(QStringLiteral("%1 more threads").arg(during - before)));
    QVERIFY(MediaProbe::stream(MediaProbe::probe(path("threads.mp4")), "video")
                .value("nb_read_packets")
                .toString()
                .toInt() == 10);
}

void TestScreenshotEncoder::bufferDropsAndRecounts_data()
{
    // Packets given as K (key) and n (other); then one more packet arrives at clock
    // time `lastAt`, every earlier one at time 0.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("packets");
    QTest::addColumn<qint64>("lastAt");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("firstPts");
    QTest::addColumn<int>("limitAfter");

    const QByteArray twoGroups = 'K' + QByteArray(49, 'n') + 'K' + QByteArray(50, 'n');
    QTest::newRow("one group dropped") << 100 << twoGroups << qint64(0) << 52 << qint64(50) << 100;
    QTest::newRow("no key packet")
        << 100 << QByteArray(101, 'n') << qint64(0) << 1 << qint64(101) << 100;
    QTest::newRow("at the limit") << 100 << ('K' + QByteArray(99, 'n')) << qint64(0) << 101
                                  << qint64(0) << 100;
    QTest::newRow("recount of 5") << 2000 << ('K' + QByteArray(3, 'n')) << qint64(10001) << 5
                                  << qint64(0) << 100;
    QTest::newRow("recount of 300")
        << 2000 << ('K' + QByteArray(298, 'n')) << qint64(10001) << 300 << qint64(0) << 3900;
    QTest::newRow("window not over")
        << 2000 << ('K' + QByteArray(298, 'n')) << qint64(10000) << 300 << qint64(0) << 2000;
}

void TestScreenshotEncoder::bufferDropsAndRecounts()
{
    QFETCH(int, limit);
    QFETCH(QByteArray, packets);
    QFETCH(qint64, lastAt);
    QFETCH(int, count);
    QFETCH(qint64, firstPts);
    QFETCH(int, limitAfter);

    ScreenshotEncoder::resetBufferLimits(limit);
    g_fakeNow = 0;
    RecordingClock::setSource(fakeNow);
    ScreenshotEncoder encoder;
    QSignalSpy restart(&encoder, &ScreenshotEncoder::restart);
    qint64 pts = 0;
    for (char kind : packets) {
        AVPacket *packet = makePacket(pts++, kind == 'K');
        encoder.takeBufferedPacket(packet);
        av_packet_free(&packet);
    }
    g_fakeNow = lastAt;
    AVPacket *packet = makePacket(pts, false);
    encoder.takeBufferedPacket(packet);
    av_packet_free(&packet);

    QCOMPARE(encoder.bufferedPacketCount(), count);
    QCOMPARE(encoder.bufferedPacketPts(0), firstPts);
    QCOMPARE(ScreenshotEncoder::packetLimit(), limitAfter);
    QCOMPARE(restart.count(), 0);
}

void TestScreenshotEncoder::bufferWrites_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("written");
    QTest::newRow("0 packets") << 0 << false;
    QTest::newRow("9 packets") << 9 << false;
    QTest::newRow("10 packets") << 10 << true;
}

void TestScreenshotEncoder::bufferWrites()
{
    QFETCH(int, frames);
    QFETCH(bool, written);
    const QString file = path(QStringLiteral("buffer%1.mp4").arg(frames));
    EncoderOnThread run;
    const QSize size(320, 240);
    QVERIFY(run.encoder->start(size, file, 10, nullptr, true));
    // The encoder holds a few frames back: feed frames until the list holds the count.
    int fed = 0;
    while (run.encoder->bufferedPacketCount() < frames && fed < frames + 20) {
        emit run.encoder->encodeRequest(frameTime(fed, 10), solid(size, fed));
        ++fed;
        run.sync();
    }
    QCOMPARE(run.encoder->bufferedPacketCount(), frames);
    QCOMPARE(run.encoder->writeBufferedPackets(), written);
    if (frames == 9) {
        // The flag is clear again: a later write with enough packets succeeds.
        while (run.encoder->bufferedPacketCount() < 10) {
            emit run.encoder->encodeRequest(frameTime(fed, 10), solid(size, fed));
            ++fed;
            run.sync();
        }
        QVERIFY(run.encoder->writeBufferedPackets());
        written = true;
        frames = 10;
    }
    // Frames after the write stay out of the file.
    for (int i = 0; i < 3; ++i)
        emit run.encoder->encodeRequest(frameTime(fed + i, 10), solid(size, fed + i));
    QVERIFY(run.stopAndWait());
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("nb_read_packets").toString().toInt(), written ? frames : 0);
    if (written) {
        QCOMPARE(MediaProbe::packetTimesMs(file, "v:0").first(), 0);
        // Every written frame shows, the latest one too.
        QCOMPARE(MediaProbe::frameColours(file, QRect(0, 0, 16, 16)).size(), frames);
    }
}

void TestScreenshotEncoder::bufferWriteWhileFramesArrive()
{
    EncoderOnThread run;
    const QSize size(320, 240);
    const QString file = path("concurrent.mp4");
    QVERIFY(run.encoder->start(size, file, 30, nullptr, true));
    recordFrames(run, 30, 30, size);
    run.sync();
    // Frames keep arriving on the encoder thread while this thread writes the list.
    for (int i = 30; i < 120; ++i)
        emit run.encoder->encodeRequest(frameTime(i, 30), solid(size, i));
    QVERIFY(run.encoder->writeBufferedPackets());
    QVERIFY(run.stopAndWait());
    const int written = MediaProbe::stream(MediaProbe::probe(file), "video")
                            .value("nb_read_packets")
                            .toString()
                            .toInt();
    QVERIFY2(written >= 30 && written <= 120, qPrintable(QString::number(written)));
}

void TestScreenshotEncoder::startFailures_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hardware");
    QTest::addColumn<int>("expected"); // 0: any negative code

    QTest::newRow("hardware setting on")
        << QSize(640, 360) << QStringLiteral("hw.mp4") << true << AVERROR(EINVAL);
    QTest::newRow("folder is a regular file")
        << QSize(640, 360) << QStringLiteral("plain/inside.mp4") << false << AVERROR(ENOTDIR);
    QTest::newRow("size 0") << QSize(0, 0) << QStringLiteral("zero.mp4") << false << 0;
    QTest::newRow("odd size") << QSize(641, 361) << QStringLiteral("odd.mp4") << false << 0;
    QTest::newRow("unknown container")
        << QSize(640, 360) << QStringLiteral("name.nosuch") << false << 0;
}

void TestScreenshotEncoder::startFailures()
{
    QFETCH(QSize, size);
    QFETCH(QString, file);
    QFETCH(bool, hardware);
    QFETCH(int, expected);

    QFile plain(path("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    Globals::instance()->settings()->setAllowHardwareAcceleratedVideoEncoding(hardware);
    QCOMPARE(videoEncoderName().isEmpty(), hardware);

    ScreenshotEncoder encoder;
    int code = 0;
    QVERIFY(!encoder.start(size, path(file), 30, &code, false));
    QVERIFY2(code < 0, qPrintable(QString::number(code)));
    if (expected)
        QCOMPARE(code, expected);
    char text[64] = {};
    av_strerror(code, text, sizeof text);
    QVERIFY(qstrlen(text) > 0);
    QVERIFY(QString::fromUtf8(text) != QLatin1String("Success"));
    // Nothing stays open: frames are refused and a stop closes nothing.
    QSignalSpy interrupted(&encoder, &ScreenshotEncoder::recordingInterrupted);
    QSignalSpy finished(&encoder, &ScreenshotEncoder::finished);
    encoder.encodeFrame(0, solid(QSize(640, 360), 0));
    encoder.stop();
    QCOMPARE(interrupted.count(), 1);
    QCOMPARE(finished.count(), 0);

    // The converter's own failure code is never 0 and has a text.
    QVERIFY(ScreenshotEncoder::converterErrorCode < 0);
}

void TestScreenshotEncoder::badFrames()
{
    EncoderOnThread run;
    const QSize size(320, 240);
    const QString file = m_dir.filePath(QStringLiteral("Aufnahme äöü 録画.mp4"));
    QVERIFY(run.encoder->start(size, file, 10, nullptr, false));
    // Unfinished, the recording is not under its name yet.
    QVERIFY(!QFile::exists(file));
    std::atomic<int> interrupted{0};
    QObject::connect(
        run.encoder, &ScreenshotEncoder::recordingInterrupted, run.encoder, [&] { ++interrupted; },
        Qt::DirectConnection);
    const QVector<QImage> images = {
        solid(size, 0),
        QImage(),                  // null: interrupts
        solid(QSize(16384, 2), 2), // scaled to the encoder's size
        solid(QSize(7, 5), 3),     // odd and small: scaled
        solid(size, 4).convertToFormat(QImage::Format_ARGB32_Premultiplied),
        solid(size, 4), // same timestamp below: skipped
        solid(QSize(320, 1), 6),
    };
    const QVector<qint64> times = {0, 100, 200, 300, 400, 400, 500};
    for (int i = 0; i < images.size(); ++i)
        emit run.encoder->encodeRequest(times[i], images[i]);
    QVERIFY(run.stopAndWait());
    QCOMPARE(interrupted.load(), 1);
    QCOMPARE(QDir(m_dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("nb_read_packets").toString(), QStringLiteral("5"));
    QCOMPARE(video.value("width").toInt(), 320);
}

void TestScreenshotEncoder::stopTwiceAndFramesAfterStop()
{
    EncoderOnThread run;
    const QSize size(320, 240);
    const QString file = path("twice.mp4");
    QVERIFY(run.encoder->start(size, file, 10, nullptr, false));
    recordFrames(run, 10, 10, size);
    std::atomic<int> finished{0};
    std::atomic<int> interrupted{0};
    QObject::connect(
        run.encoder, &ScreenshotEncoder::finished, run.encoder, [&] { ++finished; },
        Qt::DirectConnection);
    QObject::connect(
        run.encoder, &ScreenshotEncoder::recordingInterrupted, run.encoder, [&] { ++interrupted; },
        Qt::DirectConnection);
    run.encoder->stop();
    run.encoder->stop();
    emit run.encoder->encodeRequest(2000, solid(size, 1));
    run.sync();
    QCOMPARE(finished.load(), 1);
    QCOMPARE(interrupted.load(), 1);
    QCOMPARE(
        MediaProbe::stream(MediaProbe::probe(file), "video").value("nb_read_packets").toString(),
        QStringLiteral("10"));
}

// A full disk fails the packets; a file removed with its folder fails the trailer (the
// index is moved to the front from the file read back). Either way: one interruption at
// most, one failure with the system's text, then finished.
void TestScreenshotEncoder::failedWritesAreReportedOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("interruptions");
    QTest::newRow("disk full") << "full"
                               << "No space left on device" << 1;
    QTest::newRow("folder removed") << "removed"
                                    << "No such file or directory" << 0;
}

void TestScreenshotEncoder::failedWritesAreReportedOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(int, interruptions);
    SmallDisk disk;
    QTemporaryDir removed;
    QString dir = removed.path();
    if (fault == "full") {
        if (!disk.mount(1024 * 1024))
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(disk.leaveFree(64 * 1024));
        dir = disk.path();
    }
    const QString file = dir + QStringLiteral("/broken.mp4");
    const QSize size(320, 240);
    EncoderOnThread run;
    QVERIFY(run.encoder->start(size, file, 10, nullptr, false));
    std::atomic<int> interrupted{0};
    QStringList failures;
    QObject::connect(
        run.encoder, &ScreenshotEncoder::recordingInterrupted, run.encoder, [&] { ++interrupted; },
        Qt::DirectConnection);
    QObject::connect(
        run.encoder, &ScreenshotEncoder::failed, run.encoder,
        [&](const QString &text) { failures << text; }, Qt::DirectConnection);
    // Noise does not compress: 30 pictures are far more than 64 KB.
    QRandomGenerator random(3);
    for (int i = 0; i < 30; ++i) {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        emit run.encoder->encodeRequest(frameTime(i, 10), picture);
    }
    run.sync();
    if (fault == "removed")
        QVERIFY(removed.remove());
    QVERIFY(run.stopAndWait());
    QCOMPARE(interrupted.load(), interruptions);
    QCOMPARE(failures, QStringList{reason});
}

namespace {
QMutex g_linesMutex;
QStringList g_lines;
void collectLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_linesMutex);
    g_lines << text;
}

void logPieces(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ffmpegLogCallback(nullptr, AV_LOG_WARNING, fmt, args);
    va_end(args);
}
} // namespace

void TestScreenshotEncoder::logLinesStayWhole()
{
    g_lines.clear();
    installFfmpegLogCallback();
    QtMessageHandler previous = qInstallMessageHandler(collectLine);
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    QVector<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        workers << QThread::create([t] {
            for (int i = 0; i < perThread; ++i) {
                logPieces("thread %d ", t);
                logPieces("line %d", i);
                logPieces(" end\n");
                av_log(nullptr, AV_LOG_DEBUG, "dropped %d\n", i);
            }
        });
    }
    for (QThread *w : workers)
        w->start();
    for (QThread *w : workers) {
        w->wait();
        delete w;
    }
    // A message far longer than a line is bounded.
    const QByteArray huge(100000, 'x');
    logPieces("%s\n", huge.constData());
    // A logging object's class names the line.
    AVCodecContext *context = avcodec_alloc_context3(avcodec_find_encoder_by_name("libx264"));
    av_log(context, AV_LOG_ERROR, "from a context\n");
    avcodec_free_context(&context);
    qInstallMessageHandler(previous);

    const QRegularExpression whole("^\\[FFmpeg:\\?\\] thread \\d line \\d+ end$");
    int matched = 0;
    for (const QString &line : qAsConst(g_lines)) {
        QVERIFY2(!line.contains("dropped"), qPrintable(line));
        QVERIFY(line.size() <= 5000);
        if (whole.match(line).hasMatch())
            ++matched;
    }
    QCOMPARE(matched, threads * perThread);
    QVERIFY(g_lines.contains(QStringLiteral("[FFmpeg:libx264] from a context")));
}

TAVO_TEST_MAIN(TestScreenshotEncoder)
#include "tst_screenshotencoder.moc"
