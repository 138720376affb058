#include "app/launcher.h"

#include "app/systemend.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// A line longer than this is relayed without waiting for its end.
constexpr int kMaxPendingLine = 64 * 1024;

const char *const kMarker = "main-process";

QByteArray relayLine(QByteArray line)
{
    line.replace('\0', QByteArray());
    const QString text = QString::fromUtf8(line);
    if (!text.isEmpty() && filterPlayerBanner(text).isEmpty())
        return {};
    return line;
}

} // namespace

bool isMainProcessRole(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strstr(argv[i], kMarker))
            return true;
    }
    return false;
}

QString filterPlayerBanner(const QString &text)
{
    static const char *const patterns[] = {
        R"(QtAV (.*?)\.(.*?)\.(.*?)\((.*?)\))",
        R"(Multimedia framework base on Qt and FFmpeg\.)",
        R"(Distributed under the terms of LGPLv\d*?\.\d*? or later\.)",
        R"(Copyright \(C\) 2012-\d{4} (.*?)\S+@\S+)",
        R"(Donate: (.*?)qtav\.org)",
        R"(Source: (.*?)github\.com/(.*?)QtAV)",
        R"(Home page: (.*?)qtav\.org)",
        R"(capi::version: \d*\.\d*\.\d*)",
    };
    for (const char *pattern : patterns) {
        if (QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch())
            return QString();
    }
    return text;
}

QStringList mainProcessArguments(const QStringList &launcherArguments, const QString &sessionType)
{
    QStringList args = launcherArguments.mid(1);
    args << QStringLiteral("--main-process");
    if (sessionType.contains(QLatin1String("wayland"), Qt::CaseInsensitive))
        args << QStringLiteral("-platform") << QStringLiteral("xcb");
    return args;
}

QProcessEnvironment mainProcessEnvironment(QProcessEnvironment environment, const QString &appDir)
{
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral("%1/lib").arg(appDir));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"),
                       QStringLiteral("%1/plugins").arg(appDir));
    return environment;
}

bool renameOldDesktopEntry(const QString &applicationsDir)
{
    const QString oldPath = applicationsDir + QStringLiteral("/tavo.desktop");
    if (!QFile::exists(oldPath))
        return false;
    return QFile::rename(oldPath, applicationsDir + QStringLiteral("/tavo_app.desktop"));
}

QByteArray takeRelayLines(QByteArray &pending, const QByteArray &chunk, bool atEnd)
{
    pending += chunk;
    QByteArray result;
    int from = 0;
    for (;;) {
        const int nl = pending.indexOf('\n', from);
        if (nl < 0)
            break;
        result += relayLine(pending.mid(from, nl + 1 - from));
        from = nl + 1;
    }
    pending.remove(0, from);
    if (!pending.isEmpty() && (atEnd || pending.size() > kMaxPendingLine)) {
        result += relayLine(pending);
        pending.clear();
    }
    return result;
}

Launcher::Launcher(QIODevice *out, QIODevice *err, QObject *parent)
    : QObject(parent), m_process(new QProcess(this)), m_out(out), m_err(err)
{
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { relay(QProcess::StandardOutput, false); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { relay(QProcess::StandardError, false); });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Launcher::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &Launcher::onError);
}

void Launcher::start(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment, const QString &workingDirectory)
{
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(workingDirectory);
    m_process->start(QIODevice::ReadWrite);
}

bool Launcher::relaySignal(int signal, int value)
{
    const qint64 pid = m_process->processId();
    if (m_done || pid <= 0)
        return false;
    union sigval v;
    v.sival_int = value;
    return ::sigqueue(pid_t(pid), signal, v) == 0;
}

void Launcher::relay(QProcess::ProcessChannel channel, bool atEnd)
{
    const bool isOut = channel == QProcess::StandardOutput;
    const QByteArray chunk =
        isOut ? m_process->readAllStandardOutput() : m_process->readAllStandardError();
    const QByteArray text = takeRelayLines(isOut ? m_pendingOut : m_pendingErr, chunk, atEnd);
    QIODevice *to = isOut ? m_out : m_err;
    if (!text.isEmpty() && to)
        to->write(text);
}

void Launcher::onFinished(int exitCode, QProcess::ExitStatus status)
{
    relay(QProcess::StandardOutput, true);
    relay(QProcess::StandardError, true);
    int code = exitCode;
    if (status == QProcess::CrashExit)
        code = exitCode > 0 ? 128 + exitCode : 1;
    if (code != 0)
        qInfo() << "Tavo process finished" << exitCode << status;
    finish(code);
}

void Launcher::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    qWarning() << "Tavo process failed to start:" << m_process->program()
               << m_process->errorString();
    finish(StartFailedExitCode);
}

void Launcher::finish(int exitCode)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(exitCode);
}

int runLauncher(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QFile out;
    QFile err;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);

    renameOldDesktopEntry(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));

    const QString appDir = QCoreApplication::applicationDirPath();
    Launcher launcher(&out, &err);
    QObject::connect(
        &launcher, &Launcher::finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    // An end signal is passed on and the launcher ends with its child, as always.
    SystemEndWatcher endWatcher;
    QObject::connect(&endWatcher, &SystemEndWatcher::endRequested, &launcher,
                     [&launcher](int signal) {
                         launcher.relaySignal(signal, SystemEndWatcher::relayValue(
                                                          SystemEndWatcher::Action::EndAsQuit));
                     });
    QObject::connect(&endWatcher, &SystemEndWatcher::endNow, &launcher, [&launcher](int signal) {
        launcher.relaySignal(signal,
                             SystemEndWatcher::relayValue(SystemEndWatcher::Action::EndNow));
    });
    QProcessEnvironment environment =
        mainProcessEnvironment(QProcessEnvironment::systemEnvironment(), appDir);
    environment.insert(QLatin1String(launcherPidVariable),
                       QString::number(QCoreApplication::applicationPid()));
    launcher.start(QCoreApplication::applicationFilePath(),
                   mainProcessArguments(QCoreApplication::arguments(),
                                        qEnvironmentVariable("XDG_SESSION_TYPE")),
                   environment, appDir);
    return app.exec();
}
