// The pop-ups of the composer's ticket property controls and the requests they send.
// A reply changes the controls only while the composer still shows its ticket.
#include "editors/commenteditor.h"

#include "api/enqueueapirequest.h"
#include "api/ticketassignapi.h"
#include "api/ticketchangeblockapi.h"
#include "api/ticketdueonapi.h"
#include "api/ticketstatusapi.h"
#include "api/ticketwatchersapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/ticket.h"
#include "model/userscache.h"
#include "widgets/calendarwidget.h"
#include "widgets/comboboxassignmodel.h"
#include "widgets/comboboxwatchersmodel.h"
#include "widgets/dropcustom.h"
#include "widgets/dropwatchers.h"
#include "widgets/messagewindow.h"
#include "widgets/propertylabel.h"

#include <QStringListModel>

namespace {

// Releases the request once its reply has been handled; a failure only releases it
// unless onError is given.
template <typename Api, typename OnSuccess>
void watchReply(Api *api, QObject *context, OnSuccess onSuccess, std::function<void()> onError = {})
{
    QObject::connect(api, &BaseAPI::finished, context, [api, onSuccess] {
        onSuccess(api);
        api->deleteLater();
    });
    QObject::connect(api, &BaseAPI::error, context, [api, onError] {
        if (onError)
            onError();
        api->deleteLater();
    });
    QObject::connect(api, &BaseAPI::authenticationError, context, [api] { api->deleteLater(); });
}

QStringList lockEntries(int menu)
{
    const QString reset = CommentEditor::tr("Reset deadline");
    const QString block = CommentEditor::tr("Block changes");
    const QString enable = CommentEditor::tr("Enable changes");
    switch (menu) {
    case 1:
        return {enable};
    case 2:
        return {reset, block};
    case 3:
        return {reset, enable};
    default:
        return {block};
    }
}

} // namespace

QPoint CommentEditor::dropPosition(QWidget *label) const
{
    return globalTopLeft(label) + QPoint(0, uiMetric(1));
}

void CommentEditor::openStatusDrop()
{
    auto *drop = new DropCustom(m_statusLabel);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    drop->setModel(new QStringListModel(m_props.statusWords, drop));
    drop->setItemHeight(m_statusLabel->height());
    drop->setCurrentRow(m_props.statusIndex);
    const int width = drop->textWidth(QStringLiteral("RESOLVED")) + uiMetric(40);
    connect(drop, &DropBase::currentIndexChanged, this, &CommentEditor::onStatusChosen);
    m_statusDrop = drop;
    drop->showDrop(dropPosition(m_statusLabel), width, true);
}

void CommentEditor::onStatusChosen(int row)
{
    if (m_ticketId == -1 || row < 0 || row >= m_props.statusWords.size())
        return;
    const int ticketId = m_ticketId;
    auto *api = new TicketStatusAPI(this);
    watchReply(api, this, [this, ticketId](TicketStatusAPI *reply) {
        if (ticketId != m_ticketId)
            return;
        const int index = m_props.statusWords.indexOf(reply->status().toUpper());
        if (index != -1)
            showStatusIndex(index);
        // A reply without the ticket names nothing to look up.
        if (!reply->ticket() || reply->ticket()->id() != ticketId)
            return;
        auto *ticket = new Ticket(this);
        ticket->fromVariantMap(reply->ticket()->toVariantMap());
        emit statusChanged(ticket);
    });
    enqueueApiRequest(api, ticketId, m_props.statusWords.at(row).toLower());
}

void CommentEditor::openAssigneeDrop()
{
    auto *drop = new DropCustom(this);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    auto *model = new ComboBoxAssignModel(drop);
    QList<int> users = m_props.projectUserIds;
    if (m_assigneeLabel->text().startsWith(QLatin1String("ASSIGNED TO")))
        users.append(0);
    model->setUsers(users);
    model->setIconSize(m_assigneeLabel->avatarHeight());
    drop->setModel(model);
    drop->setItemHeight(m_assigneeLabel->height());
    if (m_props.assigneeRow != -1)
        drop->setCurrentRow(m_props.assigneeRow);
    const QString longest = Globals::instance()->usersCache()->longestProjectUserName();
    const int width = drop->textWidth(longest) + 1 + m_assigneeLabel->height() + uiMetric(20);
    connect(drop, &DropBase::currentIndexChanged, this,
            [this, model](int row) { onAssigneeChosen(model->users().value(row, -1)); });
    m_assigneeDrop = drop;
    drop->showDrop(dropPosition(m_assigneeLabel), width, true);
}

void CommentEditor::onAssigneeChosen(int userId)
{
    if (m_ticketId == -1 || userId < 0)
        return;
    // The label and the current row follow the service's answer, not the choice.
    const int ticketId = m_ticketId;
    auto *api = new TicketAssignAPI(this);
    watchReply(api, this, [this, ticketId](TicketAssignAPI *reply) {
        // A reply without the ticket tells nothing about its assignee.
        if (ticketId == m_ticketId && reply->hasIssue())
            showAssignee(reply->assignedUserId());
    });
    enqueueApiRequest(api, ticketId, userId);
}

void CommentEditor::openWatchersDrop()
{
    auto *drop = new DropWatchers(m_watchersLabel);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    auto *model = new ComboBoxWatchersModel(drop);
    model->setUsers(QList<int>{0} + m_props.projectUserIds);
    model->setIconSize(m_watchersLabel->avatarHeight() / 2);
    model->setExcludedUsers(m_props.excluded);
    drop->setModel(model);
    drop->setItemHeight(m_watchersLabel->height());
    drop->setCurrentRow(0);
    const QString longest = Globals::instance()->usersCache()->longestProjectUserName();
    const int width = drop->textWidth(longest) + 1 + m_watchersLabel->height() + uiMetric(30);
    connect(model, &ComboBoxWatchersModel::usersAdd, this,
            [this](int id) { onWatcherToggled(id, true); });
    connect(model, &ComboBoxWatchersModel::usersDel, this,
            [this](int id) { onWatcherToggled(id, false); });
    m_watchersDrop = drop;
    drop->showDrop(dropPosition(m_watchersLabel), width, true);
}

void CommentEditor::onWatcherToggled(int userId, bool stopsWatching)
{
    if (m_ticketId == -1) {
        // Nothing is sent: the list takes the next press.
        if (m_watchersDrop)
            m_watchersDrop->setExcludedUsers(m_props.excluded);
        return;
    }
    const int ticketId = m_ticketId;
    auto *api = new TicketWatchersAPI(this);
    const auto onSuccess = [this, ticketId](TicketWatchersAPI *reply) {
        if (ticketId != m_ticketId || !reply->hasIssue()) {
            if (m_watchersDrop)
                m_watchersDrop->setExcludedUsers(m_props.excluded);
            return;
        }
        m_props.excluded = reply->watchersExclude();
        if (m_watchersDrop)
            m_watchersDrop->setExcludedUsers(m_props.excluded);
        showWatchersCount();
    };
    const auto onError = [this, ticketId, stopsWatching] {
        if (m_watchersDrop)
            m_watchersDrop->close();
        if (ticketId == m_ticketId)
            showPropertyMessage(stopsWatching ? tr("Server error") : tr("Connect error"),
                                m_watchersLabel);
    };
    watchReply(api, this, onSuccess, onError);
    if (stopsWatching)
        enqueueApiRequest(api, ticketId, QList<int>{userId}, QList<int>());
    else
        enqueueApiRequest(api, ticketId, QList<int>(), QList<int>{userId});
}

void CommentEditor::showPropertyMessage(const QString &text, QWidget *above)
{
    auto *message = new MessageWindow(text, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->adjustSize();
    const QPoint corner = globalTopLeft(above);
    message->move(corner.x(), corner.y() - message->height());
    message->show();
    message->setFocus(Qt::PopupFocusReason);
}

void CommentEditor::toggleDueCalendar()
{
    if (m_dueCalendar && m_dueCalendar->isVisible()) {
        m_dueCalendar->close();
        return;
    }
    auto *calendar = new CalendarWidget(this);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->adjustSize();
    const QPoint corner = globalTopLeft(m_dueDateLabel);
    calendar->move(corner.x(), corner.y() - calendar->height());
    connect(calendar, &CalendarWidget::clicked, this, &CommentEditor::onDueDatePicked);
    m_dueCalendar = calendar;
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void CommentEditor::onDueDatePicked(const QDate &date)
{
    if (m_dueCalendar)
        m_dueCalendar->close();
    if (!m_hasAssignee) {
        showPropertyMessage(tr("This ticket has not been assigned to anyone yet"), m_dueDateLabel);
        return;
    }
    if (m_ticketId == -1 || !date.isValid())
        return;
    const int next = (m_props.lockMenu == 1 || m_props.lockMenu == 3) ? 3 : 2;
    sendDueDate(m_ticketId, date.toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00", next);
}

void CommentEditor::sendDueDate(int ticketId, const QString &dueOn, int nextMenu)
{
    auto *api = new TicketDueOnAPI(this);
    watchReply(api, this, [this, ticketId, dueOn, nextMenu](TicketDueOnAPI *) {
        if (ticketId != m_ticketId)
            return;
        showDueDate(dueOn);
        m_props.lockMenu = nextMenu;
    });
    enqueueApiRequest(api, ticketId, dueOn);
}

void CommentEditor::sendChangeBlock(int ticketId, bool block, int nextMenu)
{
    auto *api = new TicketChangeBlockAPI(this);
    watchReply(api, this, [this, ticketId, block, nextMenu](TicketChangeBlockAPI *) {
        if (ticketId != m_ticketId)
            return;
        m_props.blocked = block;
        m_dueDateLabel->setIconVisible(block);
        if (nextMenu == 0 || nextMenu == 1)
            setDueDateLook(false);
        m_props.lockMenu = nextMenu;
    });
    enqueueApiRequest(api, ticketId, block);
}

void CommentEditor::openLockDrop()
{
    auto *drop = new DropCustom(m_changeLockLabel);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    drop->setModel(new QStringListModel(lockEntries(m_props.lockMenu), drop));
    drop->setItemHeight(m_changeLockLabel->height());
    if (m_props.lockDropWidth < 0)
        m_props.lockDropWidth =
            drop->textWidth(QStringLiteral("Reset deadline BTN")) + uiMetric(40);
    const int menu = m_props.lockMenu;
    connect(drop, &DropBase::currentIndexChanged, this,
            [this, menu](int entry) { onLockEntryChosen(menu * 2 + entry); });
    m_lockDrop = drop;
    drop->showDrop(dropPosition(m_changeLockLabel), m_props.lockDropWidth, true);
}

// The choice is menu * 2 + entry of the menu that was shown.
void CommentEditor::onLockEntryChosen(int choice)
{
    if (m_ticketId == -1)
        return;
    const int ticketId = m_ticketId;
    switch (choice) {
    case 0: // Block changes
        sendChangeBlock(ticketId, true, 1);
        break;
    case 2: // Enable changes
        sendChangeBlock(ticketId, false, 0);
        break;
    case 4: // Reset deadline
        sendDueDate(ticketId, QString(), 0);
        break;
    case 5: // Block changes
        sendChangeBlock(ticketId, true, 3);
        break;
    case 6: // Reset deadline
        sendDueDate(ticketId, QString(), 1);
        break;
    case 7: // Enable changes
        sendChangeBlock(ticketId, false, 2);
        break;
    default:
        break;
    }
}
