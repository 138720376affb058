#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class CommentEditor;
class DropBase;
class QListView;
class StandInService;

// A shown composer with tickets in the program's list and project users served by the
// stand-in. Each world takes project ids of its own, so that no case finds the users
// of an earlier one.
struct ComposerPropertyWorld
{
    explicit ComposerPropertyWorld(StandInService &service);
    ~ComposerPropertyWorld();

    // Users {"id", "name", active}; the company's users are reloaded with them.
    bool setUsers(const QJsonArray &users);
    static QJsonArray users(int count, int firstId = 3);
    // A ticket of this world's project; `fields` overwrite the defaults.
    QJsonObject ticket(int id, const QJsonObject &fields = {}) const;
    void setTickets(const QJsonArray &tickets);
    // Enters the ticket and waits until its values are shown.
    bool enter(int ticketId);
    // Clicks a label of the property row.
    void click(QWidget *label);
    static void clickRow(DropBase *drop, int row);
    static QString body(const QByteArray &method, const QString &path, StandInService &service);
    // Visible message windows' texts.
    static QStringList messages();

    StandInService &service;
    QWidget window;
    CommentEditor *editor;
    int projectId;
};
