#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMediaRecorder>
#include <QObject>
#include <QPair>
#include <QString>

class AudioConverter;
class QAudioRecorder;

// Records a voice message from the microphone into the process's private folder and,
// when the recording stops, has it converted to Ogg with Opus sound. The file to attach
// is announced once per stopped recording; a cancelled one is deleted.
class RecordAudioBase : public QObject
{
    Q_OBJECT
public:
    explicit RecordAudioBase(QObject *parent = nullptr);

    bool isRecording() const;
    // Known once the first recording has started.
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

private:
    QAudioRecorder *recorder();
    void onRecorderState(QMediaRecorder::State state);
    void convert(const QString &file, qint64 lengthMs);
    void convertNextWaiting();

    AudioConverter *m_converter = nullptr;
    QAudioRecorder *m_recorder = nullptr;
    QString m_fileName;
    QString m_extension;
    bool m_recording = false;
    bool m_opusSupported = false;
    // The recorder delivered sound for the current recording.
    bool m_captured = false;
    // Runs from the start of the current recording.
    QElapsedTimer m_clock;
    // The time from the start to the stop of the current recording; -1 before the stop.
    qint64 m_recordedMs = -1;
    // Stopped recordings, with their lengths, waiting for the converter to finish the one
    // before.
    QList<QPair<QString, qint64>> m_waiting;
};
