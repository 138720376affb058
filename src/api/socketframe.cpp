#include "api/socketframe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A JSON number as a 32-bit integer; anything else (text, fraction, out of
// range, missing) reads as 0.
int readInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()) || std::trunc(d) != d)
        return 0;
    return int(d);
}

} // namespace

SocketFrame SocketFrame::parse(const QString &text)
{
    SocketFrame frame;
    frame.readOpenPacket(text);
    frame.readEvent(text);
    return frame;
}

QString SocketFrame::encodeEvent(const QString &name, const QJsonObject &data)
{
    const QJsonArray packet{name, data};
    return QStringLiteral("42") +
           QString::fromUtf8(QJsonDocument(packet).toJson(QJsonDocument::Compact));
}

void SocketFrame::readOpenPacket(const QString &text)
{
    const int brace = text.indexOf(QLatin1Char('{'));
    if (brace < 0)
        return;
    bool ok = false;
    const int type = text.leftRef(brace).toInt(&ok, 10);
    if (!ok || type != 0)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.midRef(brace).toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject open = doc.object();
    isOpen = true;
    pingInterval = readInt(open.value(QStringLiteral("pingInterval")));
    pingTimeout = readInt(open.value(QStringLiteral("pingTimeout")));
}

void SocketFrame::readEvent(const QString &text)
{
    const int first = text.indexOf(QLatin1Char('['));
    const int last = text.lastIndexOf(QLatin1Char(']'));
    if (first < 0 || last < first)
        return;
    const QJsonDocument doc =
        QJsonDocument::fromJson(text.midRef(first, last - first + 1).toUtf8());
    if (!doc.isArray())
        return;
    const QJsonArray packet = doc.array();
    if (packet.size() < 2)
        return;
    const QString eventName = packet.at(0).toString();
    const QJsonObject data = packet.at(1).toObject();

    if (eventName == QLatin1String("change_online")) {
        event = Event::ChangeOnline;
        idUser = readInt(data.value(QStringLiteral("id_user")));
        isOnline = readInt(data.value(QStringLiteral("is_online"))) != 0;
        isTimerOnline = readInt(data.value(QStringLiteral("is_timer_online"))) != 0;
        dtaActivity = data.value(QStringLiteral("dta_activity")).toString();
    } else if (eventName == QLatin1String("typing")) {
        if (data.value(QStringLiteral("type")).toString() != QLatin1String("comment"))
            return;
        event = Event::Typing;
        idIssue = readInt(data.value(QStringLiteral("id_issue")));
        name =
            data.value(QStringLiteral("user")).toObject().value(QStringLiteral("name")).toString();
    } else if (eventName == QLatin1String("instant_screen_request")) {
        event = Event::InstantScreenRequest;
    } else if (eventName == QLatin1String("new_issue_comment")) {
        event = Event::NewIssueComment;
        idComment = readInt(data.value(QStringLiteral("id_comment")));
        idIssue = readInt(data.value(QStringLiteral("id_issue")));
        isEndList = data.value(QStringLiteral("is_end_list")).toBool(false);
    } else if (eventName == QLatin1String("dashboard_event")) {
        event = Event::DashboardEvent;
    } else if (eventName == QLatin1String("dashboard_event_read")) {
        event = Event::DashboardEventRead;
    } else if (eventName == QLatin1String("project_changed")) {
        event = Event::ProjectChanged;
    } else if (eventName == QLatin1String("user_activated")) {
        event = Event::UserActivated;
    }
}
