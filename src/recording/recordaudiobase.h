#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMediaRecorder>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

class AudioConverter;
class QAudioRecorder;

// Records a voice message from the microphone into the process's private folder and,
// when the recording stops, has it converted to Ogg with Opus sound. The file to attach
// is announced once per stopped recording; a cancelled one is deleted; a message that
// ends with nothing to attach says why.
class RecordAudioBase : public QObject
{
    Q_OBJECT
public:
    // Why a message ended with nothing to attach.
    enum class Unrecorded
    {
        // Pressed before the recorder was made.
        NotReady,
        NoMicrophone,
        // The recorder refused to record.
        NotStarted,
        // The recording ended before the microphone handed over any sound.
        NoSound
    };
    Q_ENUM(Unrecorded)

    explicit RecordAudioBase(QObject *parent = nullptr);

    bool isRecording() const;
    // The recorder is made: with the object when the media framework runs, else as soon
    // as it does (MediaFramework), before any press.
    bool isReady() const { return m_recorder != nullptr; }
    // Known once the recorder is made.
    bool isOpusSupported() const { return m_opusSupported; }
    QString fileName() const { return m_fileName; }
    AudioConverter *converter() const { return m_converter; }

    // "<dir>/voice_message_<stamp>.<ext>", numbered "-2", "-3" when that name, or the
    // converted file it becomes, is still there.
    static QString recordingName(const QString &dir, const QString &stamp, const QString &ext);

public slots:
    void micStart();
    void micStop();
    void micCancel();

signals:
    void micStarted();
    void micAudioConvertFinished(const QString &filename);
    // Once per message released inside that left nothing to attach: at the release, or
    // when the recorder has stopped after it.
    void micNothingRecorded(RecordAudioBase::Unrecorded why);
    // The recorder has been made (isReady).
    void ready();

private:
    void makeRecorder();
    void onRecorderState(QMediaRecorder::State state);
    void convert(const QString &file, qint64 lengthMs);
    void convertNextWaiting();

    AudioConverter *m_converter = nullptr;
    QAudioRecorder *m_recorder = nullptr;
    QString m_fileName;
    QString m_extension;
    bool m_recording = false;
    bool m_opusSupported = false;
    // The recorder can read the sound server's default source directly.
    bool m_offersPulse = false;
    // The recorder delivered sound for the current recording.
    bool m_captured = false;
    // Why the held message has nothing to attach, told at its release.
    std::optional<Unrecorded> m_untold;
    // Runs from the press that started the current recording.
    QElapsedTimer m_clock;
    // The time from the press to the stop of the current recording; -1 before the stop.
    qint64 m_recordedMs = -1;
    // Stopped recordings, with their lengths, waiting for the converter to finish the one
    // before.
    QList<QPair<QString, qint64>> m_waiting;
};
