#include "composerpropertyworld.h"

#include "processrunner.h"
#include "standinservice.h"

#include "app/globals.h"
#include "editors/commenteditor.h"
#include "model/entitycollection.h"
#include "model/userscache.h"
#include "widgets/dropbase.h"
#include "widgets/messagewindow.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QtTest>

namespace {
int nextProjectId = 100;
} // namespace

ComposerPropertyWorld::ComposerPropertyWorld(StandInService &s)
    : service(s), editor(new CommentEditor(&window)), projectId(++nextProjectId)
{
    window.resize(1000, 700);
    editor->setFixedWidth(900);
    window.show();
    window.activateWindow();
}

ComposerPropertyWorld::~ComposerPropertyWorld()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &window && w->windowType() == Qt::Popup)
            w->close();
    Globals::instance()->tickets()->clear();
}

QJsonArray ComposerPropertyWorld::users(int count, int firstId)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", firstId + i},
                                {"id_company", 7},
                                {"name", QStringLiteral("User %1").arg(firstId + i)},
                                {"is_active", true}});
    return list;
}

bool ComposerPropertyWorld::setUsers(const QJsonArray &list)
{
    if (!service.script("GET", "/users/by-project",
                        StandInService::Reply::withJson(200, QJsonObject{{"users", list}})))
        return false;
    UsersCache *cache = Globals::instance()->usersCache();
    cache->reloadUsers(7);
    return QTest::qWaitFor([cache] { return !cache->isLoading(); }, scaledMs(5000));
}

QJsonObject ComposerPropertyWorld::ticket(int id, const QJsonObject &fields) const
{
    QJsonObject t{
        {"id", id},         {"id_project", projectId},  {"number", id},
        {"name", "Ticket"}, {"status", "open"},         {"id_assigned_user", 3},
        {"dta_due_on", ""}, {"is_block_due_on", false}, {"watchersExclude", QJsonArray()}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

void ComposerPropertyWorld::setTickets(const QJsonArray &tickets)
{
    Globals::instance()->tickets()->setFromJson(tickets);
}

bool ComposerPropertyWorld::enter(int ticketId)
{
    editor->setTicketId(ticketId);
    const bool shown =
        QTest::qWaitFor([this] { return !editor->refreshPending(); }, scaledMs(5000));
    // The row lays out its new texts before anyone clicks it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return shown;
}

void ComposerPropertyWorld::click(QWidget *label)
{
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, label->height() / 2));
}

void ComposerPropertyWorld::clickRow(DropBase *drop, int row)
{
    QListView *view = drop->view();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

QString ComposerPropertyWorld::body(const QByteArray &method, const QString &path,
                                    StandInService &service)
{
    const auto got = service.received(method, path);
    if (got.size() != 1)
        return QStringLiteral("%1 requests").arg(got.size());
    return QString::fromUtf8(QJsonDocument(got.first().json()).toJson(QJsonDocument::Compact)) +
           QStringLiteral(" id=") + got.first().query.queryItemValue("id");
}

QStringList ComposerPropertyWorld::messages()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<MessageWindow *>(w))
            if (m->isVisible())
                texts << m->messageLabel()->text();
    return texts;
}
