#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

class Ticket;
class TaskManager;

// The unit time is tracked on: a project, optionally one ticket of it, and a note.
// Tasks are made, filed and deleted by their TaskManager only; everyone else holds
// plain pointers. The note and the key never change once a task is made: a new
// note is a new task (TaskManager::taskForUserNote).
class Task
{
public:
    Task(int projectId, int ticketId, const QString &note, TaskManager *manager);

    // Lower-case hex MD5 of "project.ticket.note": the identity within a company.
    static QString makeKey(int projectId, int ticketId, const QString &note);
    // Lower-case hex MD5 of "project|ticket|note", an id of -1 written empty: how
    // the service's timers of this unit are found.
    static QString makeNoteHash(int projectId, int ticketId, const QString &note);
    // The simplified description cut to at most 150 characters, at a blank when it can.
    static QString shortDescription(const Ticket *ticket);
    // "tag1   >   name", or whichever of the two is set, or the short description.
    static QString ticketTitle(const Ticket *ticket);

    int projectId() const { return m_projectId; }
    int ticketId() const { return m_ticketId; }
    int ticketNum() const { return m_ticketNum; }
    QString note() const { return m_note; }
    QString userNote() const { return m_userNote; }
    QString description() const { return m_description; }
    QString key() const { return m_key; }
    QString noteHash() const { return m_noteHash; }
    int spentTime() const { return m_spentTime; }
    int bugTime() const { return m_bugTime; }
    int cachedTicketSpentTime() const { return m_cachedTicketSpentTime; }
    int cachedTicketBugTime() const { return m_cachedTicketBugTime; }

    void setNoteHash(const QString &hash) { m_noteHash = hash; }
    void setSpentTime(int seconds) { m_spentTime = seconds; }
    void setBugTime(int seconds) { m_bugTime = seconds; }
    void setBug(bool bug) { m_isBug = bug; }
    void toggleBug() { m_isBug = !m_isBug; }

    bool isValid() const { return m_projectId >= 0 || m_ticketId >= 0; }
    bool isTicketTask() const { return m_projectId >= 0 && m_ticketId >= 0; }
    bool isBug() const { return isValid() && m_isBug; }

    // The loaded ticket with this task's ticket id, or none.
    Ticket *ticket() const;
    bool isForTicket(const Ticket *ticket) const;

    QString title() const;
    QString titleWithUserNote() const;
    // The title to show: the ticket's while it is loaded, else the title last known
    // (with the user note when asked), else the task's own note.
    QString shownTitle(bool withUserNote) const;
    // "57. " for ticket 57; empty for a project task and while the number is unknown.
    QString numberPrefix() const;
    QString label() const;
    QString originalNote() const;
    // The note sent with a timer: empty for the plain ticket task.
    QString timerNote() const;

    void addTime(int seconds);
    bool readTicketTimes(int *spent, int *bug) const;
    bool cacheTicketTimes();
    void writeTicketTimes(int spent, int bug);
    void applyTicketTimes(int elapsed);
    // At a timer's stop: the task's own times, the ticket's, and the recent-use order.
    void addTrackedSeconds(int elapsed);

    void updateFromTicket(const Ticket *ticket);
    void syncFromTicket();
    void syncFromTicketAndPull();
    void copyDescriptionFrom(const Task *other);

    // The task that carries `userNote` (this one when the note is unchanged), found or
    // made by the keeper with its times pulled; none without a keeper or for an
    // invalid task. This task stays as it is.
    Task *setUserNote(const QString &userNote);

    QVariant toVariantMap() const;
    // Reads the stored form; values of the wrong type keep the field's default.
    void fromVariantMap(const QVariant &value);

private:
    friend class TaskManager;

    int m_projectId;
    int m_ticketId;
    int m_ticketNum = -1;
    TaskManager *m_manager;
    QString m_note;
    QString m_originalNote;
    QString m_noteHash;
    QString m_description;
    QString m_key;
    bool m_isBug = false;
    int m_spentTime = 0;
    int m_bugTime = 0;
    int m_cachedTicketSpentTime = 0;
    int m_cachedTicketBugTime = 0;
    QString m_userNote;
};

Q_DECLARE_METATYPE(Task *)
