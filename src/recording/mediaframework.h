#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Qt Multimedia records and plays through GStreamer, whose start reads its plug-in
// registry (in a new home it first builds it, seconds) and whose first recording loads
// the plug-ins it uses. Done on the interface thread at the first press of the microphone,
// that time was cut from the message. This starts the framework once per process, on a
// thread of its own, when the interface thread first has nothing to do; Qt's own start of
// it then finds it running. Nothing here opens the microphone or the sound server.
class MediaFramework : public QObject
{
    Q_OBJECT
public:
    // The process's one preparation, living on the interface thread.
    static MediaFramework *instance();

    // Starts the preparation when the interface thread next waits for events; later calls
    // do nothing.
    void prepareWhenIdle();
    // The preparation has ended, whether or not the framework could be started.
    bool isReady() const { return m_ready; }
    // Why the framework could not be started, or empty.
    QString error() const { return m_error; }

    // What the preparation's thread runs; it returns the error text (empty when the
    // framework started). Tests put their own in its place before the first preparation.
    using Work = std::function<QString()>;
    static void setWork(Work work);
    // The work done unless a test says otherwise: starts GStreamer, makes once each kind
    // of element a voice message's recording is built of, and loads Qt's plug-in that
    // makes the recorder.
    static QString startGStreamer();

signals:
    // Once, on the interface thread, when the preparation has ended.
    void ready();

private:
    MediaFramework() = default;
    void start();
    void finish(const QString &error, qint64 tookMs);

    bool m_requested = false;
    bool m_ready = false;
    QString m_error;
    QMetaObject::Connection m_idle;
};
