#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QVersionNumber>

class QTimer;

// Asks the installer's maintenance tool ("maintenancetool" in the application folder)
// whether a newer version of the program is offered, and starts the update helper.
// One overall deadline covers a whole check (the tool's version query included);
// each check gives exactly one answer: updateFound, updateNotFound or checkUpdateError.
// Every process signal belongs to the check that started the process: a tool killed or
// crashed in an earlier check never answers a later one.
class UpdateController : public QObject
{
    Q_OBJECT
public:
    explicit UpdateController(QObject *parent = nullptr);
    // Ends a tool still running, so no process outlives the controller.
    ~UpdateController() override;

    static constexpr int defaultDeadlineMs = 10000;

    void checkUpdate();
    bool isRunning() const { return m_running; }

    // Starts "update_helper" of the application folder detached for a silent update
    // and quits the application when it started; false (and nothing quits) otherwise.
    static bool launchUpdater(const QString &appDir = QString());

    // Seams for tests: the folder holding the tool and the deadline of a check.
    void setApplicationDir(const QString &dir) { m_appDir = dir; }
    QString applicationDir() const;
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }

    // The arguments of the check for a tool that reported this version text.
    static QStringList checkArguments(const QString &toolVersionText);
    // The text the version query yields from the tool's output.
    static QString toolVersionText(const QByteArray &output);
    // The answer to the check's output: the offered version when it is newer than
    // the running one, a null version otherwise.
    static QVersionNumber newerVersionIn(const QString &checkOutput, const QVersionNumber &running);

signals:
    void updateFound(QVersionNumber version);
    void updateNotFound();
    void updateCancelled();
    void checkUpdateError(QString message);

private:
    void onToolVersion(QProcess *query, const QString &toolPath);
    void onToolVersionError(QProcess *query, QProcess::ProcessError error);
    void onCheckFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessError(QProcess::ProcessError error);
    void onCheckOutput(const QString &text);
    void onDeadline();
    void finish();
    void makeCheckProcess();
    void discard(QProcess *process);

    bool m_running = false;
    // Counts the checks; m_processCheck is the one the check process was started for.
    quint64 m_check = 0;
    quint64 m_processCheck = 0;
    QProcess *m_process = nullptr;
    // The current check's version query; earlier ones are ignored.
    QProcess *m_query = nullptr;
    QTimer *m_deadline;
    int m_deadlineMs = defaultDeadlineMs;
    QString m_appDir;
};
