#include "app/updatecontroller.h"

#include "app/globals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

namespace {

// The bytes up to the first zero byte, read as UTF-8.
QString textOf(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

UpdateController::UpdateController(QObject *parent) : QObject(parent), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &UpdateController::onDeadline);
    makeCheckProcess();
}

UpdateController::~UpdateController()
{
    // Queries and the check process are children: end them quietly before they go.
    const QList<QProcess *> processes =
        findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
    for (QProcess *process : processes) {
        disconnect(process, nullptr, this, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void UpdateController::makeCheckProcess()
{
    m_process = new QProcess(this);
    m_processCheck = 0;
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &UpdateController::onCheckFinished);
    connect(m_process, &QProcess::errorOccurred, this, &UpdateController::onProcessError);
}

// Cuts a process off from the controller; a running one is killed and goes once it ended.
void UpdateController::discard(QProcess *process)
{
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    process->kill();
}

QString UpdateController::applicationDir() const
{
    return m_appDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_appDir;
}

void UpdateController::checkUpdate()
{
    const QString toolPath =
        QFileInfo(QStringLiteral("%1/%2").arg(applicationDir(), QStringLiteral("maintenancetool")))
            .absoluteFilePath();
    if (m_running) {
        // The running check answers for this call too.
        qInfo() << "update check already running";
        return;
    }
    qInfo().noquote() << "starting " + toolPath;
    m_running = true;
    ++m_check;
    m_deadline->start(m_deadlineMs);

    const QString workDir = QFileInfo(toolPath).absolutePath();
    m_process->setWorkingDirectory(workDir);

    // A child, so that a query still running at shutdown ends with the controller.
    auto *query = new QProcess(this);
    m_query = query;
    query->setWorkingDirectory(workDir);
    connect(query, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, query, toolPath] { onToolVersion(query, toolPath); });
    connect(query, &QProcess::errorOccurred, this,
            [this, query](QProcess::ProcessError error) { onToolVersionError(query, error); });
    query->start(toolPath, {QStringLiteral("--version")}, QIODevice::ReadWrite);
}

QString UpdateController::toolVersionText(const QByteArray &output)
{
    QString text = textOf(output);
    // Greedy and across lines: what lies between the last "ersion: " and the last comma.
    static const QRegularExpression pattern(QStringLiteral(".*ersion: (.*),.*"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.replace(pattern, QStringLiteral("\\1"));
    return text;
}

QStringList UpdateController::checkArguments(const QString &toolVersionText)
{
    // Installer tools from version 4 on take the short command; a text that is more
    // than a version number is not taken for one.
    static const QRegularExpression versionOnly(QStringLiteral("^\\d+(\\.\\d+)*$"));
    const QString text = toolVersionText.trimmed();
    if (versionOnly.match(text).hasMatch() && QVersionNumber::fromString(text).majorVersion() >= 4)
        return {QStringLiteral("ch")};
    return {QStringLiteral("--checkupdates")};
}

void UpdateController::onToolVersion(QProcess *query, const QString &toolPath)
{
    query->deleteLater();
    if (query != m_query || !m_running)
        return; // an earlier check's query, or this check already answered
    m_query = nullptr;
    const QString text = toolVersionText(query->readAllStandardOutput());
    qDebug().noquote() << "maintenance version: " + text;
    m_processCheck = m_check;
    m_process->start(toolPath, checkArguments(text), QIODevice::ReadWrite);
}

void UpdateController::onToolVersionError(QProcess *query, QProcess::ProcessError error)
{
    Q_UNUSED(error)
    query->deleteLater();
    if (query != m_query || !m_running)
        return;
    m_query = nullptr;
    const QString message =
        QStringLiteral("check maintenance version error: ") + query->errorString();
    qDebug().noquote() << message;
    finish();
    emit checkUpdateError(message);
}

void UpdateController::onCheckFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_running || m_processCheck != m_check)
        return; // already answered (an error, or the deadline), or an earlier check's tool
    finish();
    qInfo().noquote() << QStringLiteral("Check update finished") +
                             QStringLiteral(" %1 %2").arg(exitCode).arg(int(exitStatus));
    const QString text = textOf(m_process->readAll());
    qInfo().noquote() << text;
    onCheckOutput(text);
}

void UpdateController::onProcessError(QProcess::ProcessError error)
{
    if (!m_running || m_processCheck != m_check)
        return;
    qInfo().noquote() << QStringLiteral("Check update error occured ") +
                             QLatin1String(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(
                                 int(error)));
    // The error is the answer: a crashed tool's output (reported as finished next)
    // is not evaluated.
    finish();
    QString message;
    switch (error) {
    case QProcess::FailedToStart:
        message = tr("maintenance tool failed to start");
        break;
    case QProcess::Crashed:
        message = tr("maintenance tool crashed");
        break;
    default:
        message = tr("Error %1").arg(int(error));
        break;
    }
    emit checkUpdateError(message);
}

QVersionNumber UpdateController::newerVersionIn(const QString &checkOutput,
                                                const QVersionNumber &running)
{
    static const QRegularExpression versionAttr(QStringLiteral("version=\"(.+?)\""),
                                                QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = checkOutput.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("Tavo")))
            continue;
        const QRegularExpressionMatch match = versionAttr.match(line);
        if (!match.hasMatch())
            continue;
        // Trailing zeros carry no meaning: 0.1.446.0 is 0.1.446.
        const QVersionNumber offered = QVersionNumber::fromString(match.captured(1)).normalized();
        if (QVersionNumber::compare(running.normalized(), offered) < 0)
            return offered;
        return QVersionNumber();
    }
    return QVersionNumber();
}

void UpdateController::onCheckOutput(const QString &text)
{
    const QVersionNumber newer = newerVersionIn(text, Globals::appVersionNumber());
    if (newer.isNull())
        emit updateNotFound();
    else
        emit updateFound(newer);
}

void UpdateController::onDeadline()
{
    if (!m_running)
        return;
    finish();
    // The killed tools are cut off first: a handler of the error may start the next check.
    if (m_query) {
        discard(m_query);
        m_query = nullptr;
    }
    if (m_process->state() != QProcess::NotRunning) {
        discard(m_process);
        makeCheckProcess();
    }
    const QString message =
        QStringLiteral("update check gave no answer within %1 ms").arg(m_deadlineMs);
    qWarning().noquote() << message;
    emit checkUpdateError(message);
}

void UpdateController::finish()
{
    m_running = false;
    m_processCheck = 0;
    m_deadline->stop();
}

bool UpdateController::launchUpdater(const QString &appDir)
{
    qInfo() << "application update started";
    const QString dir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    const QString helperPath = QDir::toNativeSeparators(
        QFileInfo(dir + QStringLiteral("/update_helper")).absoluteFilePath());
    for (const char *name :
         {"QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        qunsetenv(name);
    qInfo().noquote() << "launching " + helperPath;
    QSettings().remove(QStringLiteral("updateFailed"));

    QProcess helper;
    helper.setWorkingDirectory(dir);
    helper.setProgram(helperPath);
    helper.setArguments({QStringLiteral("-v"), QStringLiteral("--silentUpdate")});
    helper.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (!helper.startDetached()) {
        qInfo() << "starting update_helper failed";
        return false;
    }
    QCoreApplication::quit();
    return true;
}
