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
class UpdateController : public QObject
{
    Q_OBJECT
public:
    explicit UpdateController(QObject *parent = nullptr);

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

    bool m_running = false;
    QProcess *m_process;
    QProcess *m_query = nullptr;
    QTimer *m_deadline;
    int m_deadlineMs = defaultDeadlineMs;
    QString m_appDir;
};
