#pragma once

#include "app/helperrecordstream.h"

#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>

#include <functional>

class QSharedMemory;

// The privileged input helper of a Wayland session. It is started through pkexec and
// sudo, reads the desktop rectangle from a shared-memory block and writes tagged hook
// records, which go to the same handlers the input hook feeds. Lives on the GUI thread;
// Globals holds it and offers its slots.
class WaylandHelper : public QObject
{
    Q_OBJECT

public:
    // Runs fn after ms milliseconds (tests run it at once and see the delay).
    using Scheduler = std::function<void(int ms, std::function<void()> fn)>;
    using RectSource = std::function<QRect()>;

    static constexpr int restartDelayMs = 10000;
    static constexpr int sharedMemorySize = 16;

    explicit WaylandHelper(QObject *parent = nullptr);
    ~WaylandHelper() override;

    // Does nothing while the block exists or after pkexec refused in this run.
    void start();
    void updateVirtualDisplayMemory();
    void onOutput();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Every complete record of the bytes in order; a partial one waits for the rest.
    void handleOutput(const QByteArray &bytes);

    bool hasSharedMemory() const { return m_memory != nullptr; }
    bool isProcessRunning() const { return m_process != nullptr; }
    bool isAuthorisationRefused() const { return m_refused; }

    // The path with every link resolved, when the file it names may be run (or
    // preloaded) as the super-user: the file, every folder of the path as given and
    // every folder a link on the way leads through owned by root and writable by nobody
    // else. Empty otherwise, and `why` gets the reason.
    static QString resolveSafeToRunAsRoot(const QString &path, QString *why = nullptr);
    static bool isSafeToRunAsRoot(const QString &path, QString *why = nullptr);

    // Seams; the defaults are the application folder, a single-shot timer and the
    // available desktop.
    void setApplicationDir(const QString &dir) { m_applicationDir = dir; }
    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }
    void setRectSource(RectSource source) { m_rectSource = std::move(source); }

private:
    void handleRecord(const HelperRecordStream::Record &record);
    void writeRect();
    void releaseMemory();
    QString applicationDir() const;

    QSharedMemory *m_memory = nullptr;
    QProcess *m_process = nullptr;
    QMetaObject::Connection m_screenConnection;
    HelperRecordStream m_stream;
    bool m_refused = false;

    QString m_applicationDir;
    Scheduler m_scheduler;
    RectSource m_rectSource;
};
