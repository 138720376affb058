#include "privatexserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

constexpr int firstDisplay = 300;
constexpr int lastDisplay = 400;
constexpr int answerWaitMs = 20000;

bool holdsLock(int display, qint64 pid)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    return lock.read(64).trimmed().toLongLong() == pid;
}

bool answers(const QString &display)
{
    QProcess probe;
    probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

} // namespace

PrivateXServer::PrivateXServer(const QSize &screen, const QStringList &options)
    : m_screen(screen), m_options(options)
{
}

PrivateXServer::~PrivateXServer()
{
    kill();
}

bool PrivateXServer::start()
{
    for (int n = firstDisplay; n < lastDisplay; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        const QString display = QStringLiteral(":%1").arg(n);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("Xvfb"),
                        QStringList{display, QStringLiteral("-screen"), QStringLiteral("0"),
                                    QStringLiteral("%1x%2x24")
                                        .arg(m_screen.width())
                                        .arg(m_screen.height()),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                    QStringLiteral("-noreset")} +
                            m_options);
        if (!m_process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(answerWaitMs);
        while (m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            // The server answering must be ours: one that lost the number to another
            // run may still be exiting while the other one answers.
            if (holdsLock(n, m_process.processId()) && answers(display)) {
                m_display = display;
                return true;
            }
            QThread::msleep(100);
        }
        // Another run may have taken the number at the same moment.
        kill();
    }
    return false;
}

void PrivateXServer::kill()
{
    const qint64 pid = m_process.processId();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // A killed server leaves its lock and socket behind: without removing them, every
    // killed server would use up a display number for the rest of the machine's life.
    for (int n = firstDisplay; pid > 0 && n < lastDisplay; ++n) {
        if (holdsLock(n, pid)) {
            QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
            QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(n));
            break;
        }
    }
    m_display.clear();
}
