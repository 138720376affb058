// The ticket property controls of the composer: their refresh from the ticket and the
// project's users. The pop-ups and requests are in commenteditor_propertypopups.cpp.
#include "editors/commenteditor.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/repaintpause.h"
#include "model/ticket.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "widgets/digitlabel.h"
#include "widgets/pixmaputils.h"
#include "widgets/propertylabel.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

namespace {

const QString serviceDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isOwner()
{
    const User *user = Globals::instance()->options()->user();
    return user && user->isOwner();
}

} // namespace

void CommentEditor::setUpPropertyControls()
{
    m_props.statusWords =
        QStringList{QStringLiteral("OPEN"), QStringLiteral("RESOLVED"), QStringLiteral("CLOSED")};
    m_today = [] { return QDate::currentDate(); };
    createDropAssign();
    createDropStatus();
    createBlockChanges();
    createDropWatchers();
    connect(m_assigneeLabel, &PropertyLabel::clicked, this, &CommentEditor::createDropAssign);
    connect(m_statusLabel, &PropertyLabel::clicked, this, &CommentEditor::createDropStatus);
    connect(m_dueDateLabel, &PropertyLabel::clicked, this, &CommentEditor::toggleDueCalendar);
    connect(m_changeLockLabel, &PropertyLabel::clicked, this, &CommentEditor::createBlockChanges);
    connect(m_watchersLabel, &PropertyLabel::clicked, this, &CommentEditor::createDropWatchers);
}

void CommentEditor::showAssignee(int userId)
{
    m_props.assigneeId = userId;
    if (userId < 1) {
        m_assigneeLabel->hideAvatar();
        m_assigneeLabel->setText(tr("ASSIGN"));
        m_props.assigneeRow = -1;
        m_hasAssignee = false;
        return;
    }
    m_assigneeLabel->setText(tr("ASSIGNED TO"));
    const User *user = Globals::instance()->usersCache()->user(userId);
    const QString name = user ? user->name() : QString();
    QPixmap picture = user ? user->avatar() : QPixmap();
    if (picture.isNull()) {
        const int side = uiMetric(50);
        picture =
            PixmapUtils::initialsLogo(name, Qt::white, QColor(0xb2, 0x22, 0x22), QSize(side, side),
                                      false, 0, 0, QStringLiteral("Sans Serif"));
    }
    // The tool tip escapes the name.
    m_assigneeLabel->setAvatar(picture, name);
    m_hasAssignee = true;
    m_props.assigneeRow = m_props.projectUserIds.indexOf(userId);
}

void CommentEditor::showStatusIndex(int index)
{
    m_props.statusIndex = index;
    m_statusLabel->setText(m_props.statusWords.at(index));
    const bool open = index == 0;
    m_dueDateLabel->setVisible(open);
    m_changeLockLabel->setVisible(open && isOwner());
}

void CommentEditor::setDueDateLook(bool overdue)
{
    const QColor red(QStringLiteral("#bb381d"));
    m_dueDateLabel->setBackgroundColor(overdue ? red : QColor(Qt::transparent));
    m_dueDateLabel->setTextColor(overdue ? QColor(Qt::white) : QColor(Qt::black));
    m_dueDateLabel->setHoverColor(overdue ? red : QColor(0xec, 0xec, 0xec));
    m_dueDateLabel->applyBackground();
}

bool CommentEditor::showDueDate(const QString &dueOn)
{
    QDateTime due = QDateTime::fromString(dueOn.left(64), serviceDateFormat);
    due.setTimeSpec(Qt::UTC);
    // An unreadable date ("0000-00-00 00:00:00" among them) counts as none.
    if (dueOn.isEmpty() || !due.isValid()) {
        m_dueDateLabel->setText(tr("DUE ON"));
        setDueDateLook(false);
        return false;
    }
    const QDate date = due.date();
    setDueDateLook(date < m_today());
    const QString month =
        QLocale(QStringLiteral("en_US")).monthName(date.month(), QLocale::ShortFormat).toUpper();
    m_dueDateLabel->setText(tr("DUE ON: ") + QString::number(date.day()) + QLatin1Char(' ') +
                            month);
    return true;
}

void CommentEditor::showWatchersCount()
{
    // The watchers are the project's users who are not excluded: odd or repeated
    // excluded ids never make the count negative.
    int count = 0;
    for (int id : qAsConst(m_props.projectUserIds))
        if (!m_props.excluded.contains(id))
            ++count;
    m_props.watchersCount = count;
    m_watchersLabel->digitLabel()->setNumber(count);
}

bool CommentEditor::toggleDrop(int control, QWidget *drop, void (CommentEditor::*open)())
{
    if (!m_props.connected[control]) {
        m_props.connected[control] = true;
        return false;
    }
    // A picker that is closing counts as closed.
    if (drop && drop->isVisible())
        drop->close();
    else if (!refreshPending())
        (this->*open)();
    return true;
}

void CommentEditor::followTicket(const char *name, const std::function<void(Ticket *)> &refresh,
                                 bool onUsers)
{
    connect(
        this, &BaseEditor::ticketChanged, this,
        [this, name, refresh](int id) {
            Ticket *ticket = Globals::instance()->ticketById(id);
            if (!ticket)
                return;
            qDebug() << name << id << m_ticketId;
            refresh(ticket);
            setRefreshPending(false);
        },
        Qt::DirectConnection);
    if (!onUsers)
        return;
    connect(Globals::instance()->usersCache(), &UsersCache::userByProjectChanged, this,
            [this, name, refresh] {
                qDebug() << name << "users changed" << m_ticketId;
                if (Ticket *ticket = Globals::instance()->ticketById(m_ticketId))
                    refresh(ticket);
            });
}

void CommentEditor::createDropAssign()
{
    if (toggleDrop(0, m_assigneeDrop, &CommentEditor::openAssigneeDrop))
        return;
    followTicket(
        "createDropAssign", [this](Ticket *ticket) { showAssignee(ticket->idAssignedUser()); },
        false);
    UsersCache *cache = Globals::instance()->usersCache();
    connect(cache, &UsersCache::userByProjectChanged, this, [this, cache] {
        {
            RepaintPause pause(this);
            qDebug() << "CommentEditor::createDropAssign::UsersCache::userByProjectChanged"
                     << m_ticketId;
            m_props.projectUserIds = cache->projectUserIds();
            m_props.assigneeRow = m_props.projectUserIds.indexOf(m_props.assigneeId);
        }
        if (m_ticketId != -1)
            emit ticketChanged(m_ticketId);
    });
}

void CommentEditor::createDropStatus()
{
    if (toggleDrop(1, m_statusDrop, &CommentEditor::openStatusDrop))
        return;
    followTicket(
        "createDropStatus",
        [this](Ticket *ticket) {
            const int index = m_props.statusWords.indexOf(ticket->status().toUpper());
            if (index != -1)
                showStatusIndex(index);
        },
        true);
}

void CommentEditor::createBlockChanges()
{
    if (toggleDrop(2, m_lockDrop, &CommentEditor::openLockDrop))
        return;
    followTicket(
        "createBlockChanges",
        [this](Ticket *ticket) {
            m_props.blocked = ticket->isBlockDueOn();
            if (showDueDate(ticket->dtaDueOn()))
                m_props.lockMenu = m_props.blocked ? 3 : 2;
            else
                m_props.lockMenu = m_props.blocked ? 1 : 0;
            m_dueDateLabel->setIconVisible(m_props.blocked);
        },
        true);
}

void CommentEditor::createDropWatchers()
{
    if (toggleDrop(3, m_watchersDrop, &CommentEditor::openWatchersDrop))
        return;
    DigitLabel *number = m_watchersLabel->digitLabel();
    const qreal ratio = devicePixelRatioF();
    const int side = qMax(1, iconButtonSize - uiMetric(4));
    QPixmap eye = PixmapUtils::svgPixmap(QStringLiteral(":/assets/images/watchers.svg"),
                                         QSize(side, side), qRound(uiMetric(8) * ratio), 0, ratio);
    eye.setDevicePixelRatio(ratio);
    number->setPixmap(eye);
    number->show();
    number->setTextFont(uiMetric(14), QFont::Bold, true);
    number->setFillColor(QColor(QStringLiteral("#bb381d")));
    number->setOutline(QColor(0xf4, 0xf4, 0xf4), uiMetric(4));
    showWatchersCount();
    followTicket(
        "createDropWatchers",
        [this](Ticket *ticket) {
            m_props.excluded = ticket->watchersExclude();
            showWatchersCount();
        },
        false);
    UsersCache *cache = Globals::instance()->usersCache();
    connect(cache, &UsersCache::userByProjectChanged, this, [this, cache] {
        {
            RepaintPause pause(this);
            qDebug() << "CommentEditor::createDropWatchers::UsersCache::userByProjectChanged"
                     << m_ticketId;
            m_props.projectUserIds = cache->projectUserIds();
            if (m_ticketId == -1) {
                m_props.excluded.clear();
            } else if (Ticket *ticket = Globals::instance()->ticketById(m_ticketId)) {
                m_props.excluded = ticket->watchersExclude();
            } else {
                m_props.excluded = m_props.projectUserIds;
            }
            showWatchersCount();
        }
        if (m_ticketId != -1)
            emit ticketChanged(m_ticketId);
    });
}
