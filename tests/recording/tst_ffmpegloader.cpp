// The encoder opens FFmpeg at its first recording; without the libraries it fails with
// a code and a text, and nothing crashes. This program links no FFmpeg library itself.
#include "mediaprobe.h"

#include "app/globals.h"
#include "kits/ffmpegloader.h"
#include "recording/nativescreenrecorder.h"
#include "messagecapture.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

extern "C" {
#include <libavutil/error.h>
}

namespace {
bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
} // namespace

class TestFfmpegLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openedAtTheFirstRecording();
    void withoutTheLibraries();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestFfmpegLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Globals::instance()->settings()->setUseAudioDevice(false);
    const QByteArray folder = qgetenv("TAVO_TEST_FFMPEG_DIR");
    if (!folder.isEmpty())
        FfmpegLoader::setLibraryDirectory(folder);
}

void TestFfmpegLoader::openedAtTheFirstRecording()
{
    if (qEnvironmentVariableIsSet("TAVO_TEST_FFMPEG_DIR"))
        QSKIP("run with the system's libraries only");
    QVERIFY(!mapped("libavcodec"));
    {
        // An encoder or a recorder made and destroyed without a recording opens nothing.
        EncoderOnThread idle;
        NativeScreenRecorder recorder;
    }
    QVERIFY(!mapped("libavcodec"));
    QVERIFY(!FfmpegLoader::isLoaded());

    EncoderOnThread run;
    const QSize size(320, 240);
    int code = 1;
    QVERIFY(run.encoder->start(size, m_dir.filePath("first.mp4"), 30, &code, false));
    QVERIFY(FfmpegLoader::isLoaded());
    QVERIFY(mapped("libavcodec"));
    QImage frame(size, QImage::Format_RGB32);
    for (int i = 0; i < 30; ++i) {
        frame.fill(QColor::fromHsv(i * 10, 200, 200));
        emit run.encoder->encodeRequest(qRound64(i * 1000.0 / 30), frame);
    }
    QVERIFY(run.stopAndWait());
    const QJsonObject video =
        MediaProbe::stream(MediaProbe::probe(m_dir.filePath("first.mp4")), "video");
    QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(video.value("nb_read_packets").toString(), QStringLiteral("30"));
    QVERIFY(FfmpegLoader::error().isEmpty());
}

void TestFfmpegLoader::withoutTheLibraries()
{
    if (!qEnvironmentVariableIsSet("TAVO_TEST_FFMPEG_DIR"))
        QSKIP("needs a folder without the libraries (TAVO_TEST_FFMPEG_DIR)");
    MessageCapture::install();
    EncoderOnThread run;
    int code = 0;
    const QString file = m_dir.filePath("none.mp4");
    QVERIFY(!run.encoder->start(QSize(320, 240), file, 30, &code, false));
    QCOMPARE(code, AVERROR(ENOSYS));
    QVERIFY(!FfmpegLoader::isLoaded());
    QVERIFY(FfmpegLoader::error().contains("libavutil"));
    QCOMPARE(MessageCapture::count("FFmpeg libraries could not be loaded:"), 1);
    QVERIFY(!QFile::exists(file));
    // Frames and a stop after the failed start do nothing harmful; a second start fails alike.
    emit run.encoder->encodeRequest(0, QImage(QSize(320, 240), QImage::Format_RGB32));
    run.encoder->stop();
    QTest::qWait(100);
    QVERIFY(!run.encoder->start(QSize(320, 240), file, 30, &code, false));
    QCOMPARE(code, AVERROR(ENOSYS));
    QCOMPARE(MessageCapture::count("FFmpeg libraries could not be loaded:"), 1);
    QVERIFY(!mapped("libavcodec"));
    MessageCapture::uninstall();
}

TAVO_TEST_GUILESS_MAIN(TestFfmpegLoader)
#include "tst_ffmpegloader.moc"
