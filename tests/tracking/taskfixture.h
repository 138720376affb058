#pragma once

#include "app/globals.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "settings/options.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// A task keeper over its own company, project and ticket collections, filled the
// way the service's replies fill them.
struct KeeperFixture
{
    EntityCollection companies{[](QObject *parent) { return new Company(parent); }};
    EntityCollectionWithAll projects{[](QObject *parent) { return new Project(parent); }};
    EntityCollection tickets{[](QObject *parent) { return new Ticket(parent); }};
    TaskManager keeper{&companies, &projects, &tickets};

    static void setScope(const QString &uid) { Globals::instance()->options()->setCompanyUid(uid); }

    Ticket *addTicket(const QJsonObject &json)
    {
        tickets.appendOneFromJson(json);
        return qobject_cast<Ticket *>(tickets.at(tickets.count() - 1));
    }

    void setProjects(const QList<int> &ids)
    {
        QJsonArray array;
        for (int id : ids)
            array.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Project %1").arg(id)}});
        projects.setFromJson(array);
    }

    void setCompanies(const QStringList &uids)
    {
        QJsonArray array;
        int id = 1;
        for (const QString &uid : uids)
            array.append(QJsonObject{{"id", id++}, {"uid", uid}, {"name", uid}});
        companies.setFromJson(array);
    }

    // A task that a timer of `seconds` stopped on: it has time and heads the queue.
    Task *tracked(int projectId, int ticketId, const QString &note, int seconds = 60)
    {
        Task *task = keeper.getOrCreateTask(projectId, ticketId, note);
        task->addTrackedSeconds(seconds);
        return task;
    }
};

inline QJsonObject ticketJson(int id, int projectId, int number, const QString &tag1,
                              const QString &name, const QString &description = QString(),
                              bool bug = false, int spent = 0, int spentBugs = 0)
{
    return QJsonObject{{"id", id},
                       {"id_project", projectId},
                       {"number", number},
                       {"tag1", tag1},
                       {"name", name},
                       {"description", description},
                       {"is_bug", bug},
                       {"spent_time", spent},
                       {"spent_time_bugs", spentBugs}};
}

// The messages logged while it lives.
class LogLines
{
public:
    LogLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static int count(const QString &needle)
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(needle) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }
    QtMessageHandler m_previous;
};
