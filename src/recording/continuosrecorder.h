#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class NativeScreenRecorder;

// Records the screen without end into the encoder's memory; saveBufferedVideo writes the
// last stretch into the file given to start. A recorder records once: after stop it
// finishes the file and emits finished. It never ends unnoticed: a recording that ends
// by itself (input lost, encoder failure) is logged and reported through interrupted.
class ContinuosRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ContinuosRecorder(QObject *parent = nullptr);
    ~ContinuosRecorder() override;

    // area: relative to the virtual desktop's top-left, logical pixels; null for the whole
    // available desktop. False when the input or the encoder does not open; an FFmpeg
    // code, when there is one, is stored through error.
    bool start(const QString &fileName, int *error, const QRect &area, double devicePixelRatio);
    // Writes the buffered stretch into the file; the caller then stops the recorder.
    bool saveBufferedVideo();
    void stop();
    QRect area() const { return m_area; }
    bool isRecording() const { return m_recording; }
    // What the rolling buffer holds now.
    int bufferedPackets() const;
    qint64 bufferedBytes() const;

    static QString averrorToString(int code);

signals:
    void recordStarted();
    void restart();
    void interrupted(const QString &reason);
    void finished();

private:
    void onEnded(const QString &reason);

    NativeScreenRecorder *m_recorder = nullptr;
    QRect m_area;
    bool m_recording = false;
    bool m_stopRequested = false;
    bool m_reported = false;
};

// Logs the atoms of an MP4 file (type and size), descending into the containers.
bool dumpMp4Atoms(const QString &path);
