#pragma once

#include <QJsonObject>
#include <QString>

// One text frame of the socket connection, decoded. Parsing never fails: what
// cannot be read is left at its default (no open packet, no event).
class SocketFrame
{
public:
    enum class Event
    {
        None,
        ChangeOnline,
        Typing,
        InstantScreenRequest,
        NewIssueComment,
        DashboardEvent,
        DashboardEventRead,
        ProjectChanged,
        UserActivated,
    };

    static SocketFrame parse(const QString &text);

    // "42" followed by the compact JSON array [name, data].
    static QString encodeEvent(const QString &name, const QJsonObject &data);

    // Open packet ("0" followed by a JSON object).
    bool isOpen = false;
    int pingInterval = 0;
    int pingTimeout = 0;

    Event event = Event::None;
    // change_online
    int idUser = 0;
    bool isOnline = false;
    bool isTimerOnline = false;
    QString dtaActivity;
    // typing (type "comment") and new_issue_comment
    int idIssue = 0;
    QString name;
    // new_issue_comment
    int idComment = 0;
    bool isEndList = false;

private:
    void readOpenPacket(const QString &text);
    void readEvent(const QString &text);
};
