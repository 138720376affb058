// Recordings with sound from the private desktop's 440 Hz source, a microphone that
// does not open, and (as its own ctest entry) no sound server at all.
#include "flashbeep.h"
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
#include "testmain.h"

namespace {
class ClosedMicrophone : public SoundInput
{
public:
    QIODevice *start() override { return nullptr; }
    int error() const override { return 1; } // QAudio::OpenError
    void stop() override {}
};

// A microphone whose sound begins some time after its start returned (a busy sound
// server): sample n was heard at its beginning + n / rate. It is silent but for one 1 kHz beep at a given clock time,
// and hands its sound over in 20-ms blocks as they are heard.
class ClockedSound : public QIODevice
{
public:
    ClockedSound(const QAudioFormat &format, qint64 begins, qint64 beepAt)
        : m_format(format), m_begins(begins), m_beepAt(beepAt)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + due() * frameBytes(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 frames = qMin(due(), maxSize / frameBytes());
        auto *out = reinterpret_cast<qint16 *>(data);
        const int rate = m_format.sampleRate();
        for (qint64 i = 0; i < frames; ++i, ++m_produced) {
            const qint64 heardAt = m_begins + m_produced * 1000 / rate;
            const bool beep = heardAt >= m_beepAt && heardAt < m_beepAt + flashbeep::beepMs;
            const qint16 value = beep ? qint16(12000 * std::sin(2 * M_PI * flashbeep::beepHz *
                                                                double(m_produced) / rate))
                                      : 0;
            for (int c = 0; c < m_format.channelCount(); ++c)
                *out++ = value;
        }
        return frames * frameBytes();
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 frameBytes() const { return m_format.bytesPerFrame(); }
    // Whole 20-ms blocks heard so far and not yet read.
    qint64 due() const
    {
        const qint64 heard = (RecordingClock::now() - m_begins) / 20 * 20;
        return qMax<qint64>(0, heard * m_format.sampleRate() / 1000 - m_produced);
    }

    QAudioFormat m_format;
    qint64 m_begins;
    qint64 m_beepAt;
    qint64 m_produced = 0;
};

class ClockedMicrophone : public SoundInput
{
public:
    // Its start takes startMs; its sound begins offset ms after the start returns (before
    // it, when negative: the sound server got going within the call).
    ClockedMicrophone(const QAudioFormat &format, qint64 startMs, qint64 offset, qint64 beepAt)
        : m_format(format), m_startMs(startMs), m_offset(offset), m_beepAt(beepAt)
    {
    }
    QIODevice *start() override
    {
        QThread::msleep(quint64(m_startMs));
        m_device = std::make_unique<ClockedSound>(m_format, RecordingClock::now() + m_offset,
                                                  m_beepAt);
        return m_device.get();
    }
    int error() const override { return 0; }
    void stop() override {}

private:
    QAudioFormat m_format;
    qint64 m_startMs;
    qint64 m_offset;
    qint64 m_beepAt;
    std::unique_ptr<ClockedSound> m_device;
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
    void soundKeepsItsTimeWhenTheInputStartsOffTime_data();
    void soundKeepsItsTimeWhenTheInputStartsOffTime();
    void closedMicrophoneKeepsTheVideo();
    void noSoundServerGivesVideoOnly();

private:
    // Frames in real time as a recorder takes them: stamped on the recording clock
    // minus the first frame's time, which starts the sound.
    // Returns t0, the first frame's time.
    static qint64 recordRealTime(EncoderOnThread &run, const QSize &size, int fps, int frames);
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

qint64 TestEncoderSound::recordRealTime(EncoderOnThread &run, const QSize &size, int fps,
                                        int frames)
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
    return t0;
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

void TestEncoderSound::soundKeepsItsTimeWhenTheInputStartsOffTime_data()
{
    QTest::addColumn<int>("madeMs");  // how long the input takes to be made
    QTest::addColumn<int>("startMs"); // how long its start takes
    QTest::addColumn<int>("offset");  // when its sound begins, from the start's return
    QTest::newRow("on time") << 0 << 0 << 0;
    QTest::newRow("700 ms after its start returned") << 0 << 0 << 700;
    // The first frame comes before the input's start is called, and no sound for a while.
    QTest::newRow("made after the first frame, sound 400 ms after its start")
        << 600 << 0 << 400;
    QTest::newRow("started after the first frame, sound at once") << 600 << 0 << 0;
    // The thread reads its clock well after the sound began.
    QTest::newRow("sound begins 200 ms before a slow start returns") << 0 << 400 << -200;
}

// A beep heard 1.5 s after the recording's start is 1.5 s - t0 into the file, whenever
// the input began.
void TestEncoderSound::soundKeepsItsTimeWhenTheInputStartsOffTime()
{
    if (withoutSoundServer())
        QSKIP("runs with the private desktop's sound server");
    QFETCH(int, madeMs);
    QFETCH(int, startMs);
    QFETCH(int, offset);
    const qint64 beepAt = RecordingClock::now() + 1500;
    SoundInput::setFactory([=](const QAudioDeviceInfo &, const QAudioFormat &format, int) {
        QThread::msleep(quint64(madeMs));
        return std::unique_ptr<SoundInput>(new ClockedMicrophone(format, startMs, offset, beepAt));
    });
    EncoderOnThread run;
    const QSize size(160, 120);
    const QString file = path(QStringLiteral("offtime%1.mp4").arg(QTest::currentDataTag()));
    QVERIFY(run.encoder->start(size, file, 30, nullptr, false));
    QThread::msleep(300);
    const qint64 t0 = recordRealTime(run, size, 30, 75);
    QVERIFY(run.stopAndWait());
    const QVector<qint64> beeps = flashbeep::beepOnsets(file);
    QCOMPARE(beeps.size(), 1);
    const qint64 expected = beepAt - t0;
    QVERIFY2(qAbs(beeps.first() - expected) <= 40,
             qPrintable(QStringLiteral("beep at %1 ms, heard at %2 ms")
                            .arg(beeps.first())
                            .arg(expected)));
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

TAVO_TEST_MAIN(TestEncoderSound)
#include "tst_encodersound.moc"
