#include "outboxtestkit.h"

#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/timer.h"
#include "model/user.h"
#include "settings/options.h"
#include "testhome.h"
#include "tracking/actionqueue.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

namespace OutboxTestKit {

void openUserDatabase(const QString &email)
{
    Globals::instance()->options()->user()->fromJson(QJsonObject{{QStringLiteral("email"), email}});
    CacheStorage::instance()->init();
}

void closeUserDatabase()
{
    CacheStorage::instance()->close();
}

QString databaseFile(const TestHome &home, const QString &email)
{
    return home.appDataDir() + QLatin1Char('/') + email + QStringLiteral(".db");
}

QString sqlite(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>")
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool waitQueueEmpty(ActionQueue *queue, int ms)
{
    QSignalSpy spy(queue, &ActionQueue::queueEmpty);
    queue->checkNextActionInQueue();
    QElapsedTimer waited;
    waited.start();
    while (spy.isEmpty() && waited.elapsed() < ms)
        spy.wait(qMax(1, int(ms - waited.elapsed())));
    return !spy.isEmpty();
}

ScriptedSender::~ScriptedSender()
{
    *m_alive = false;
}

void ScriptedSender::send(int type, int idTimer, const QVariant &value, Done done)
{
    const Sent sent{type, idTimer, value};
    const int index = m_log->size();
    m_log->append(sent);
    if (hold) {
        m_held = std::move(done);
        return;
    }
    const ActionReply reply = m_policy(sent, index);
    // Answers reach the queue later, as a reply would; never after the sender went.
    QTimer::singleShot(0, [alive = m_alive, done, reply] {
        if (*alive)
            done(reply);
    });
}

void ScriptedSender::answerHeld(const ActionReply &reply)
{
    Done done = std::move(m_held);
    m_held = nullptr;
    if (done)
        done(reply);
}

ActionReply accepted(int timerId)
{
    ActionReply r;
    r.outcome = ActionReply::Outcome::Accepted;
    r.status = 200;
    if (timerId != -1) {
        Timer t;
        t.setId(timerId);
        r.timer = t.toVariantMap();
    }
    return r;
}

ActionReply refused(int status, int code)
{
    ActionReply r;
    r.outcome = status == 401 ? ActionReply::Outcome::SignedOut : ActionReply::Outcome::Failed;
    r.status = status;
    r.errorCode = code;
    return r;
}

ActionReply noAnswer()
{
    ActionReply r;
    r.status = -2;
    r.connectionError = true;
    return r;
}

QStringList LogCapture::s_lines;

LogCapture::LogCapture()
{
    s_lines.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

int LogCapture::count(const QString &needle)
{
    int n = 0;
    for (const QString &line : s_lines)
        n += line.contains(needle) ? 1 : 0;
    return n;
}

QString LogCapture::text()
{
    return s_lines.join(QLatin1Char('\n'));
}

void LogCapture::handle(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    s_lines << msg;
}

} // namespace OutboxTestKit
