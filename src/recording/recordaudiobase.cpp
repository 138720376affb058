#include "recording/recordaudiobase.h"

#include "app/privatefiles.h"
#include "recording/audioconverter.h"
#include "recording/mediaframework.h"

#include <QAudioDeviceInfo>
#include <QAudioEncoderSettings>
#include <QAudioRecorder>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString opusCodec = QStringLiteral("audio/x-opus");
// The recorder's input that reads the sound server's default source directly.
const QString pulseInput = QStringLiteral("pulseaudio:");
// The realm of Qt's own sound plug-in, the PulseAudio one here.
const QString pulseRealm = QStringLiteral("default");
} // namespace

RecordAudioBase::RecordAudioBase(QObject *parent)
    : QObject(parent), m_converter(new AudioConverter(this))
{
    connect(m_converter, &AudioConverter::finished, this,
            &RecordAudioBase::micAudioConvertFinished);
    connect(m_converter, &AudioConverter::finished, this, &RecordAudioBase::convertNextWaiting,
            Qt::QueuedConnection);
    // The recorder starts the media framework, which may first rebuild its plug-in
    // registry: seconds in which the interface thread would answer nothing, and which a
    // recorder made at the press would cut from the message. Its own thread starts it.
    MediaFramework *framework = MediaFramework::instance();
    if (framework->isReady()) {
        makeRecorder();
        return;
    }
    connect(framework, &MediaFramework::ready, this, &RecordAudioBase::makeRecorder);
    framework->prepareWhenIdle();
}

void RecordAudioBase::makeRecorder()
{
    if (m_recorder)
        return;
    m_recorder = new QAudioRecorder(this);
    m_opusSupported = m_recorder->supportedAudioCodecs().contains(opusCodec);
    m_extension = m_opusSupported ? QStringLiteral("ogg") : QStringLiteral("wav");
    QAudioEncoderSettings settings;
    settings.setCodec(m_opusSupported ? opusCodec : QStringLiteral("audio/pcm"));
    settings.setChannelCount(-1);
    settings.setSampleRate(-1);
    settings.setBitRate(0);
    settings.setQuality(QMultimedia::NormalQuality);
    settings.setEncodingMode(QMultimedia::ConstantQualityEncoding);
    m_recorder->setEncodingSettings(settings);
    m_offersPulse = m_recorder->audioInputs().contains(pulseInput);
    connect(m_recorder, &QMediaRecorder::stateChanged, this, &RecordAudioBase::onRecorderState);
    connect(m_recorder, &QMediaRecorder::statusChanged, this,
            [this](QMediaRecorder::Status status) {
                if (status == QMediaRecorder::RecordingStatus && m_recording)
                    m_captured = true;
            });
    emit ready();
}

QString RecordAudioBase::recordingName(const QString &dir, const QString &stamp, const QString &ext)
{
    const QString base = QStringLiteral("%1/voice_message_%2").arg(dir, stamp);
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        const QString name = QStringLiteral("%1.%2").arg(stem, ext);
        if (!QFileInfo::exists(name) && !QFileInfo::exists(AudioConverter::outputFor(name)))
            return name;
    }
}

void RecordAudioBase::convert(const QString &file, qint64 lengthMs)
{
    // One conversion at a time; a recording stopped meanwhile waits its turn.
    if (m_converter->isRunning()) {
        m_waiting.append({file, lengthMs});
        return;
    }
    if (m_opusSupported)
        m_converter->startContainerConverting(file, lengthMs);
    else
        m_converter->startConverting(file, lengthMs);
}

void RecordAudioBase::convertNextWaiting()
{
    if (!m_waiting.isEmpty() && !m_converter->isRunning()) {
        const QPair<QString, qint64> next = m_waiting.takeFirst();
        convert(next.first, next.second);
    }
}

bool RecordAudioBase::isRecording() const
{
    return m_recorder && m_recorder->state() == QMediaRecorder::RecordingState;
}

void RecordAudioBase::micStart()
{
    // The message lasts from the press to the release, whatever its start costs below.
    QElapsedTimer pressed;
    pressed.start();
    if (isRecording() || m_recording) {
        qInfo().noquote() << "RecordAudioBase: already recording";
        return;
    }
    m_untold.reset();
    if (!m_recorder) {
        qInfo().noquote() << "RecordAudioBase: the recorder is not ready yet";
        m_untold = Unrecorded::NotReady;
        return;
    }
    const QAudioDeviceInfo microphone = QAudioDeviceInfo::defaultInputDevice();
    if (microphone.isNull()) {
        qInfo().noquote() << "RecordAudioBase: no microphone";
        m_untold = Unrecorded::NoMicrophone;
        return;
    }
    // With a sound server, its source is read directly: the recorder's default input first
    // tries each kind of source, opening and closing a connection to the server at every
    // start, time cut from the message.
    m_recorder->setAudioInput(m_offersPulse && microphone.realm() == pulseRealm
                                  ? pulseInput
                                  : m_recorder->defaultAudioInput());
    const QString dir = PrivateFiles::processTempDir();
    if (dir.isEmpty()) {
        qInfo().noquote() << "RecordAudioBase: no private folder for the recording";
        m_untold = Unrecorded::NotStarted;
        return;
    }
    m_fileName = recordingName(
        dir, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")),
        m_extension);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(m_fileName));
    m_captured = false;
    m_recordedMs = -1;
    m_clock = pressed;
    m_recorder->record();
    if (m_recorder->state() == QMediaRecorder::RecordingState) {
        qInfo().noquote() << "Started audio recording..." << m_fileName << "after"
                          << pressed.elapsed() << "ms";
        emit micStarted();
        return;
    }
    qInfo().noquote() << "RecordAudioBase:" << m_recorder->errorString();
    m_untold = Unrecorded::NotStarted;
}

void RecordAudioBase::micStop()
{
    qInfo().noquote() << "Finished audio recording";
    if (m_untold) {
        const Unrecorded why = *m_untold;
        m_untold.reset();
        emit micNothingRecorded(why);
    }
    if (m_recording && m_recordedMs < 0)
        m_recordedMs = m_clock.elapsed();
    if (m_recorder)
        m_recorder->stop();
}

void RecordAudioBase::micCancel()
{
    m_untold.reset();
    m_recording = false;
    qInfo().noquote() << "Cancelled audio recording";
    if (m_recorder)
        m_recorder->stop();
    if (!m_fileName.isEmpty())
        QFile::remove(m_fileName);
}

void RecordAudioBase::onRecorderState(QMediaRecorder::State state)
{
    if (state == QMediaRecorder::RecordingState) {
        m_recording = true;
        return;
    }
    if (state != QMediaRecorder::StoppedState || !m_recording)
        return;
    m_recording = false;
    if (!m_captured) {
        // Stopped before the first sound arrived: the file holds no recording.
        qInfo().noquote() << "RecordAudioBase: nothing was recorded";
        QFile::remove(m_fileName);
        // A recorder that ended by itself while the button is held is told at the release.
        if (m_recordedMs < 0)
            m_untold = Unrecorded::NoSound;
        else
            emit micNothingRecorded(Unrecorded::NoSound);
        return;
    }
    // The recorder's stop waits for the input's next block, whose sound may lie past the
    // stop: the message keeps no more than the time from its start to its stop.
    convert(m_fileName, m_recordedMs);
}
