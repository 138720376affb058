#pragma once

#include "editors/baseeditor.h"

#include <QPointer>

class BaseAPI;
class PropertyLabel;

// Ticket property controls.
#include "widgets/calendarwidget.h"
#include "widgets/dropcustom.h"
#include "widgets/dropwatchers.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>

class Ticket;

// The composer under a ticket's comments: writes a comment or a reply and sends it,
// with the ticket's property row beneath the input. Its height follows the text.
class CommentEditor : public BaseEditor
{
    Q_OBJECT
public:
    explicit CommentEditor(QWidget *parent = nullptr);
    ~CommentEditor() override;

    int textAreaHeight() const override;
    int baseTextHeight() const { return m_baseTextHeight; }
    int minimumComposerHeight() const;
    QWidget *propertyControlsRow() const { return m_propertyRow; }
    QFrame *replyFrame() const { return m_replyFrame; }
    // A comment or reply request that has not been answered yet.
    bool isSending() const { return !m_pending.isNull(); }

public slots:
    void onSend();

signals:
    void backTabPressed();

private:
    void adjustHeight(int textHeight);
    void onReplyModeChanged(bool isRep);
    int extraHeight() const;
    void sendingEnded(bool success, int commentId, int ticketId, int draft);

    QWidget *m_propertyRow;
    PropertyLabel *m_assigneeLabel;
    PropertyLabel *m_statusLabel;
    PropertyLabel *m_dueDateLabel;
    PropertyLabel *m_changeLockLabel;
    PropertyLabel *m_watchersLabel;
    int m_baseTextHeight = 0;
    QPointer<BaseAPI> m_pending;

    // ---- Ticket property controls (commenteditor_properties*.cpp) ----
public:
    // A first call connects the control's refresh; later calls (clicks) open or close
    // its pop-up.
    void createDropAssign();
    void createDropStatus();
    void createBlockChanges();
    void createDropWatchers();
    void toggleDueCalendar();

    PropertyLabel *assigneeLabel() const { return m_assigneeLabel; }
    PropertyLabel *statusLabel() const { return m_statusLabel; }
    PropertyLabel *dueDateLabel() const { return m_dueDateLabel; }
    PropertyLabel *changeLockLabel() const { return m_changeLockLabel; }
    PropertyLabel *watchersLabel() const { return m_watchersLabel; }
    bool hasAssignee() const { return m_hasAssignee; }
    int currentAssigneeId() const { return m_props.assigneeId; }
    int currentAssigneeRow() const { return m_props.assigneeRow; }
    int currentStatusIndex() const { return m_props.statusIndex; }
    int changeLockMenu() const { return m_props.lockMenu; }
    int watchersCount() const { return m_props.watchersCount; }
    QList<int> excludedWatchers() const { return m_props.excluded; }
    DropCustom *statusDrop() const { return m_statusDrop; }
    DropCustom *assigneeDrop() const { return m_assigneeDrop; }
    DropCustom *changeLockDrop() const { return m_lockDrop; }
    DropWatchers *watchersDrop() const { return m_watchersDrop; }
    CalendarWidget *dueCalendar() const { return m_dueCalendar; }
    // The date that decides whether a due date is overdue; today unless a test sets it.
    void setTodaySource(std::function<QDate()> today) { m_today = std::move(today); }

signals:
    // The service confirmed a status change; the ticket is a copy of its answer.
    void statusChanged(Ticket *ticket);

private:
    struct PropertyState
    {
        QStringList statusWords;
        int statusIndex = -1;
        QList<int> projectUserIds;
        int assigneeId = -1;
        int assigneeRow = -1;
        QList<int> excluded;
        int watchersCount = 0;
        int lockMenu = 0;
        bool blocked = false;
        int lockDropWidth = -1;
        bool connected[4] = {false, false, false, false};
    };
    void setUpPropertyControls();
    // A label's click after its first: closes its open picker, else opens it (not while a
    // refresh is pending). False on the first click, which sets the control up.
    bool toggleDrop(int control, QWidget *drop, void (CommentEditor::*open)());
    // Runs `refresh` with the ticket whenever the composer's ticket changes (and, with
    // onUsers, when the project's users change); `name` heads the log lines.
    void followTicket(const char *name, const std::function<void(Ticket *)> &refresh,
                      bool onUsers);
    void openStatusDrop();
    void openAssigneeDrop();
    void openWatchersDrop();
    void openLockDrop();
    void showAssignee(int userId);
    void showStatusIndex(int index);
    // Shows a due date ("yyyy-MM-dd HH:mm:ss", UTC); false when there is none to show.
    bool showDueDate(const QString &dueOn);
    void setDueDateLook(bool overdue);
    void showWatchersCount();
    void onStatusChosen(int row);
    void onAssigneeChosen(int row);
    void onWatcherToggled(int userId, bool stopsWatching);
    void onDueDatePicked(const QDate &date);
    void onLockEntryChosen(int entry);
    void sendDueDate(int ticketId, const QString &dueOn, int nextMenu);
    void sendChangeBlock(int ticketId, bool block, int nextMenu);
    void showPropertyMessage(const QString &text, QWidget *above);
    QPoint dropPosition(QWidget *label) const;

    PropertyState m_props;
    bool m_hasAssignee = false;
    QPointer<DropCustom> m_statusDrop;
    QPointer<DropCustom> m_assigneeDrop;
    QPointer<DropCustom> m_lockDrop;
    QPointer<DropWatchers> m_watchersDrop;
    QPointer<CalendarWidget> m_dueCalendar;
    std::function<QDate()> m_today;
};
