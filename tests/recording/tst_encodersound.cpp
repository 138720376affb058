// Recordings with sound from the private desktop's 440 Hz source, a microphone that
// does not open, and (as its own ctest entry) no sound server at all.
#include "mediaprobe.h"

#include "app/globals.h"
#include "recording/recordingclock.h"
#include "recording/soundinput.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QAudioDeviceInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
class ClosedMicrophone : public SoundInput
{
public:
    QIODevice *start() override { return nullptr; }
    int error() const override { return 1; } // QAudio::OpenError
    void stop() override {}
};

QImage solid(const QSize &size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 11) % 360, 180, 220));
    return image;
}

bool withoutSoundServer()
{
    return qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent"));
}
} // namespace

class TestEncoderSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sineIsRecordedInStep();
    void closedMicrophoneKeepsTheVideo();
    void noSoundServerGivesVideoOnly();

private:
    // Frames in real time as a recorder takes them: stamped on the recording clock
    // minus the first frame's time, which starts the sound.
    static void recordRealTime(EncoderOnThread &run, const QSize &size, int fps, int frames);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestEncoderSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(true);
    settings->setLastAudioDevice(QString());
}

void TestEncoderSound::cleanup()
{
    SoundInput::setFactory(nullptr);
}

void TestEncoderSound::recordRealTime(EncoderOnThread &run, const QSize &size, int fps, int frames)
{
    qint64 t0 = 0;
    for (int i = 0; i < frames; ++i) {
        const qint64 captured = RecordingClock::now();
        if (i == 0) {
            t0 = captured;
            run.encoder->startAudioCapture(t0);
        }
        emit run.encoder->encodeRequest(captured - t0, solid(size, i));
        const qint64 next = t0 + qRound64((i + 1) * 1000.0 / fps);
        while (RecordingClock::now() < next)
            QThread::msleep(quint64(qMax<qint64>(1, next - RecordingClock::now())));
    }
}

void TestEncoderSound::sineIsRecordedInStep()
{
    if (withoutSoundServer())
        QSKIP("runs with the private desktop's sound server");
    QVERIFY2(!QAudioDeviceInfo::defaultInputDevice().isNull(),
             "no sound input: is the sound server up?");
    EncoderOnThread run;
    const QSize size(320, 240);
    for (const QString &name : {QStringLiteral("sine1.mp4"), QStringLiteral("sine2.mp4")}) {
        QSignalSpy errors(run.encoder, &ScreenshotEncoder::error);
        QVERIFY(run.encoder->start(size, path(name), 30, nullptr, false));
        // Sound before the first frame is not part of the recording.
        QThread::msleep(300);
        recordRealTime(run, size, 30, name == QLatin1String("sine1.mp4") ? 90 : 45);
        QVERIFY(run.stopAndWait());
        QCOMPARE(errors.count(), 0);

        const QJsonObject probed = MediaProbe::probe(path(name));
        const QJsonObject video = MediaProbe::stream(probed, "video");
        const QJsonObject audio = MediaProbe::stream(probed, "audio");
        QCOMPARE(audio.value("codec_name").toString(), QStringLiteral("aac"));
        QCOMPARE(audio.value("sample_rate").toString(), QStringLiteral("44100"));
        QCOMPARE(audio.value("channels").toInt(), 2);
        const double videoStart = video.value("start_time").toString().toDouble();
        const double audioStart = audio.value("start_time").toString().toDouble();
        const double frame = 1.0 / 30;
        QVERIFY2(qAbs(videoStart) <= frame, qPrintable(QString::number(videoStart)));
        QVERIFY2(qAbs(audioStart) <= frame, qPrintable(QString::number(audioStart)));
        const double videoEnd = videoStart + video.value("duration").toString().toDouble();
        const double audioEnd = audioStart + audio.value("duration").toString().toDouble();
        qInfo("%s: starts %.3f / %.3f s, ends %.3f / %.3f s (video / sound)", qPrintable(name),
              videoStart, audioStart, videoEnd, audioEnd);
        QVERIFY2(qAbs(videoEnd - audioEnd) <= 0.5,
                 qPrintable(QStringLiteral("%1 %2").arg(videoEnd).arg(audioEnd)));
    }

    // 440 Hz crosses zero 880 times a second; the first and last half second aside.
    const QVector<qint16> samples = MediaProbe::decodedSound(path("sine1.mp4"));
    const int from = 22050;
    const int to = samples.size() - 22050;
    QVERIFY2(to - from >= 44100, qPrintable(QString::number(samples.size())));
    int crossings = 0;
    for (int i = from + 1; i < to; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    const double perSecond = crossings * 44100.0 / (to - from - 1);
    qInfo("zero crossings: %.1f a second", perSecond);
    QVERIFY2(qAbs(perSecond - 880.0) <= 880.0 * 0.02, qPrintable(QString::number(perSecond)));
}

void TestEncoderSound::closedMicrophoneKeepsTheVideo()
{
    if (withoutSoundServer())
        QSKIP("runs with the private desktop's sound server");
    QVERIFY(!QAudioDeviceInfo::defaultInputDevice().isNull());
    SoundInput::setFactory([](const QAudioDeviceInfo &, const QAudioFormat &, int) {
        return std::unique_ptr<SoundInput>(new ClosedMicrophone);
    });
    EncoderOnThread run;
    QSignalSpy errors(run.encoder, &ScreenshotEncoder::error);
    const QSize size(320, 240);
    QVERIFY(run.encoder->start(size, path("closed.mp4"), 30, nullptr, false));
    for (int i = 0; i < 30; ++i)
        emit run.encoder->encodeRequest(qRound64(i * 1000.0 / 30), solid(size, i));
    QVERIFY(errors.wait(10000) || errors.count() == 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Allow access to the microphone on this device, \nselect Change and "
                            "make sure Microphone access for this device is turned on. Error 1"));
    QVERIFY(run.stopAndWait());
    const QJsonObject probed = MediaProbe::probe(path("closed.mp4"));
    QCOMPARE(MediaProbe::stream(probed, "video").value("nb_read_packets").toString(),
             QStringLiteral("30"));
    QVERIFY(qAbs(probed.value("format").toObject().value("duration").toString().toDouble() - 1.0) <=
            0.05);
}

void TestEncoderSound::noSoundServerGivesVideoOnly()
{
    if (!withoutSoundServer())
        QSKIP("runs as its own test entry without a sound server");
    QVERIFY(QAudioDeviceInfo::defaultInputDevice().isNull());
    EncoderOnThread run;
    QSignalSpy errors(run.encoder, &ScreenshotEncoder::error);
    const QSize size(320, 240);
    QVERIFY(run.encoder->start(size, path("silent.mp4"), 30, nullptr, false));
    for (int i = 0; i < 30; ++i)
        emit run.encoder->encodeRequest(qRound64(i * 1000.0 / 30), solid(size, i));
    QVERIFY(run.stopAndWait());
    QCOMPARE(errors.count(), 0);
    const QJsonObject probed = MediaProbe::probe(path("silent.mp4"));
    QCOMPARE(MediaProbe::stream(probed, "video").value("nb_read_packets").toString(),
             QStringLiteral("30"));
    QVERIFY(MediaProbe::stream(probed, "audio").isEmpty());
}

QTEST_MAIN(TestEncoderSound)
#include "tst_encodersound.moc"
