#pragma once

#include "tracking/actionsender.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ActionQueue;
class TestHome;

namespace OutboxTestKit {

// Signs in `email` and opens its database in the test's home.
void openUserDatabase(const QString &email);
void closeUserDatabase();
QString databaseFile(const TestHome &home, const QString &email);
// The sqlite3 program's answer, as a test looks at the file from outside.
QString sqlite(const QString &file, const QString &sql);

// Asks the queue to send and waits until it reports itself empty, at most `ms`.
bool waitQueueEmpty(ActionQueue *queue, int ms);

// One action handed to the sender.
struct Sent
{
    int type = 0;
    int idTimer = 0;
    QVariant value;
};

// A sender whose answers the test decides: by default through `policy` (run
// from the event loop after send), or held until answerHeld().
class ScriptedSender : public ActionSender
{
public:
    using Policy = std::function<ActionReply(const Sent &sent, int index)>;

    ScriptedSender(QList<Sent> *log, Policy policy) : m_log(log), m_policy(std::move(policy)) {}
    ~ScriptedSender() override;
    void send(int type, int idTimer, const QVariant &value, Done done) override;

    bool hold = false;
    void answerHeld(const ActionReply &reply);
    bool holding() const { return bool(m_held); }

private:
    QList<Sent> *m_log;
    Policy m_policy;
    Done m_held;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

ActionReply accepted(int timerId = -1);
ActionReply refused(int status, int code = 0);
ActionReply noAnswer();

// Collects the messages logged while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    static int count(const QString &needle);
    static QString text();

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg);
    static QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace OutboxTestKit
