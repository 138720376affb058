#include "taskbar/currenttaskbar.h"
#include "ui_currenttaskbar.h"

#include "app/globals.h"
#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "settings/settings.h"
#include "taskbar/tasksmodel.h"
#include "tracking/task.h"
#include "tracking/taskmanager.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"
#include "widgets/dropdown.h"
#include "widgets/eventfilters.h"

#include <QCursor>
#include <QDebug>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

CurrentTaskBar::CurrentTaskBar(TaskManager *manager, QWidget *parent)
    : QWidget(parent), ui(new Ui::CurrentTaskBar), m_taskManager(manager),
      m_previewWatch(new QTimer(this))
{
    m_startButton = new QPushButton(this);
    m_dropDown = new DropDown(this);
    m_tasksModel = new TasksModel(m_dropDown);
    m_dropDown->setModel(m_tasksModel);
    ui->setupUi(this);
    setUpAppearance();
    setUpFilters();
    setUpConnections();

    updateStartButton();
    updateColors();
    initFonts();
    updateUi();
    m_bugToggleStart = TrackingClock::bootMs();
    QTimer::singleShot(0, this, &CurrentTaskBar::updateTitle);
}

CurrentTaskBar::~CurrentTaskBar()
{
    delete ui;
}

void CurrentTaskBar::setUpFilters()
{
    auto *enterNote = new EventFilter(this, QEvent::Enter, [this](QEvent *) {
        previewNote();
        return false;
    });
    ui->editNoteButton->installEventFilter(enterNote);
    auto *leaveNote = new EventFilter(this, QEvent::Leave, [this](QEvent *) {
        if (currentNote().isEmpty())
            ui->editNoteButton->setText(QStringLiteral("..."));
        return false;
    });
    ui->editNoteButton->installEventFilter(leaveNote);
    auto *leaveEdit = new EventFilter(this, QEvent::Leave, [this](QEvent *) {
        if (!m_isEditingNote && !currentNote().isEmpty())
            closePreview();
        return false;
    });
    ui->taskEdit->installEventFilter(leaveEdit);
    auto *pressEdit = new MouseEventFilter(this, QEvent::MouseButtonPress, [this](QMouseEvent *e) {
        // A press inside an open edit only moves the cursor; it must not reset the text.
        if (e->button() == Qt::LeftButton && !m_isEditingNote)
            startNoteEditing();
        return false;
    });
    ui->taskEdit->installEventFilter(pressEdit);
    auto *shown = new EventFilter(this, QEvent::Show, [this](QEvent *) {
        if (m_startButton->isEnabled() && !isTotalsPageShowing()) {
            updateTitle();
            ui->timesHorizontalLayout->update();
        }
        return false;
    });
    m_startButton->installEventFilter(shown);
}

void CurrentTaskBar::setUpConnections()
{
    Globals *globals = Globals::instance();
    m_previewWatch->setInterval(previewWatchMs);
    connect(m_previewWatch, &QTimer::timeout, this, &CurrentTaskBar::watchPreview);
    connect(ui->taskLabel, &ClickableLabel::clicked, this, &CurrentTaskBar::onTaskClicked);
    connect(ui->editNoteButton, &QAbstractButton::clicked, this, &CurrentTaskBar::startNoteEditing);
    connect(m_startButton, &QAbstractButton::clicked, this, &CurrentTaskBar::startStopClicked);
    connect(ui->bugLabel, &ClickableLabel::clicked, this, &CurrentTaskBar::onBugChange);
    connect(ui->taskEdit, &QuickLineEdit::editCancelled, this, &CurrentTaskBar::stopNoteEditing);
    connect(ui->taskEdit, &QuickLineEdit::editFinished, this, &CurrentTaskBar::confirmNote);
    connect(m_dropDown, &DropDown::currentIndexChanged, this, &CurrentTaskBar::onTaskChosen);
    connect(globals->projects(), &EntityCollection::entityUpdated, this,
            &CurrentTaskBar::updateTitle);
    connect(globals->tickets(), &EntityCollection::entityUpdated, this,
            &CurrentTaskBar::updateTitle);
    connect(ui->taskNumLabel, &ClickableLabel::clicked, this,
            &CurrentTaskBar::onTicketNumberClicked);
    if (m_taskManager) {
        connect(m_taskManager, &TaskManager::taskUpdated, this, [this](Task *task) {
            if (task && task == m_task) {
                emit currentTaskChanged(m_task);
                updateUi();
            }
        });
    }
    connect(globals, &Globals::updateTrackingElementsUI, this,
            &CurrentTaskBar::updateTimeTrackingElements);
}

void CurrentTaskBar::setTimeSpent(TimeSpent *timeSpent)
{
    if (m_timeSpent)
        disconnect(m_timeSpent, nullptr, this, nullptr);
    m_timeSpent = timeSpent;
    if (!m_timeSpent)
        return;
    connect(m_timeSpent, &TimeSpent::updated, this, &CurrentTaskBar::updateSpentTimes);
    connect(this, &CurrentTaskBar::currentTaskChanged, m_timeSpent, &TimeSpent::setCurrentTask);
}

void CurrentTaskBar::setCurrentTask(Task *task)
{
    m_task = task;
    // Without a note being edited only the preview closes: the look is brought up to
    // date below, once (ending the edit would do it twice).
    if (m_isEditingNote || m_isTracking) {
        ui->taskEdit->cancelEdit();
    } else {
        closePreview();
    }
    updateCurrentTaskFromApi();
    if (task)
        emit taskTextUpdated(task->numberPrefix(), task->shownTitle(true));
}

void CurrentTaskBar::updateCurrentTaskFromApi()
{
    if (m_isTracking)
        return;
    if (m_task)
        m_task->syncFromTicketAndPull();
    emit currentTaskChanged(m_task);
    updateUi();
}

void CurrentTaskBar::updateUi()
{
    updateColors();
    updateTitle();
    updateTicketNumberLink();
}

void CurrentTaskBar::updateTitle()
{
    const bool taskPage = m_task && m_task->isTicketTask() &&
                          (m_projectId == -1 || m_projectId == m_task->projectId());
    if (!taskPage) {
        setTaskPageActive(false);
        updateTimeTrackingElements();
        return;
    }
    ui->stackedWidget->setCurrentWidget(ui->pageTasks);
    setTaskPageActive(true);

    const QPixmap logo = projectLogo(m_task->projectId());
    if (!logo.isNull()) {
        ui->projectLogoLabel->show();
        ui->projectLogoLabel->setPixmap(logo);
    }
    ui->taskNumLabel->setVisible(m_task->ticketNum() >= 0);
    ui->taskNumLabel->setText(QStringLiteral("%1").arg(m_task->ticketNum()));
    updateBugGlyph();

    const int shift = ui->taskLabel->x() - ui->taskTimeNameLabel->x();
    if (QSpacerItem *spacer = ui->bugSpacer) {
        spacer->changeSize(qMax(0, shift + spacer->geometry().width()), 0, QSizePolicy::Fixed,
                           QSizePolicy::Fixed);
        ui->timesHorizontalLayout->invalidate();
    }
    updateTaskLabel();
    if (Globals::instance()->isTimerActive())
        emit taskTextUpdated(m_task->numberPrefix(), m_task->shownTitle(true));
    updateTimeTrackingElements();
}

void CurrentTaskBar::setTaskPageActive(bool on)
{
    if (!on)
        updateTotals();
    bool enabled = on;
    if (m_task && m_task->ticketId() == -1)
        enabled = false;
    ui->bugLabel->setEnabled(enabled);
    m_startButton->setEnabled(enabled);
}

void CurrentTaskBar::updateTotals()
{
    if (m_timeSpent) {
        ui->noPageTimeToday->setText(formatDuration(m_timeSpent->todaySpentSeconds()));
        const int bug = m_timeSpent->todayBugSpentSeconds();
        ui->noPageBugToday->setText(formatDuration(bug));
        ui->noPageBugToday->setVisible(bug >= 1);
        ui->noPageSlash2Label->setVisible(bug >= 1);
    }
    ui->stackedWidget->setCurrentWidget(ui->pageNoTasks);
}

bool CurrentTaskBar::isTotalsPageShowing() const
{
    return ui->stackedWidget->currentWidget() == ui->pageNoTasks;
}

void CurrentTaskBar::updateSpentTimes()
{
    if (!m_timeSpent)
        return;
    if (!m_task) {
        ui->noPageTimeToday->setText(formatDuration(m_timeSpent->todaySpentSeconds()));
        return;
    }
    ui->taskTimeLabel->setText(formatDuration(m_timeSpent->currentTaskSpentSeconds()));
    ui->bugTimeLabel->setText(formatDuration(m_timeSpent->currentTaskBugSeconds()));
    if (isTotalsPageShowing()) {
        ui->noPageTimeToday->setText(formatDuration(m_timeSpent->todaySpentSeconds()));
        const int bug = m_timeSpent->todayBugSpentSeconds();
        ui->noPageBugToday->setText(formatDuration(bug));
        ui->noPageBugToday->setVisible(bug >= 1);
        ui->noPageSlash2Label->setVisible(bug >= 1);
    }
}

void CurrentTaskBar::updateTimeTrackingElements()
{
    const bool show = Globals::instance()->settings()->showTimeTrackingElements();
    m_startButton->setVisible(show);
    ui->editNoteButton->setVisible(show && !m_isTracking && !m_isEditingNote);
    ui->taskEdit->setVisible(show && m_isEditingNote);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->notActiveButton),
          static_cast<QWidget *>(ui->taskTimeNameLabel), static_cast<QWidget *>(ui->taskTimeLabel),
          static_cast<QWidget *>(ui->slashLabel), static_cast<QWidget *>(ui->bugTimeLabel),
          static_cast<QWidget *>(ui->bugLabel)})
        w->setVisible(show);
    if (m_task) {
        if (const Ticket *ticket = m_task->ticket()) {
            const bool bugTime = m_task->isBug() || ticket->isBug() ||
                                 (m_timeSpent && m_timeSpent->currentTaskBugSeconds() > 0);
            ui->bugTimeLabel->setVisible(show && bugTime);
            ui->slashLabel->setVisible(show && bugTime);
        }
    }
}

void CurrentTaskBar::onTimerStarted()
{
    m_isTracking = true;
    ui->taskLabel->setClickable(false);
    updateStartButton();
    updateUi();
}

void CurrentTaskBar::onTimerStopped()
{
    if (m_hasPendingProject)
        setCurrentProject(m_pendingProjectId);
    m_isTracking = false;
    ui->taskLabel->setClickable(true);
    updateStartButton();
    const bool hadPendingProject = m_hasPendingProject;
    m_hasPendingProject = false;
    updateUi();
    if (m_selectedTicketId != -1) {
        setTicketId(m_selectedTicketId);
    } else if (hadPendingProject && !m_ticketSearchPending) {
        updateTotals();
        Globals::instance()->hideTimerFloatingPanel();
    }
    m_ticketSearchPending = false;
}

void CurrentTaskBar::updateStartButton()
{
    m_startButton->setText(m_isTracking ? QStringLiteral("Stop working")
                                        : QStringLiteral("Start working"));
}

void CurrentTaskBar::onCurrentProjectChanged(int projectId)
{
    if (m_isTracking) {
        qInfo() << "m_pendingProjectId, projectId =" << projectId;
        m_pendingProjectId = projectId;
        m_hasPendingProject = true;
        return;
    }
    qInfo() << "CurrentTaskBar::onCurrentProjectChanged, projectId =" << projectId;
    setCurrentProject(projectId);
}

void CurrentTaskBar::setCurrentProject(int projectId)
{
    m_projectId = projectId;
    qInfo() << "CurrentTaskBar::setCurrentProject m_projectId =" << m_projectId;
    Task *task = m_taskManager ? m_taskManager->taskForProject(m_projectId) : nullptr;
    if (!task && projectId != -1) {
        updateUi();
        return;
    }
    if (!m_isTracking)
        setCurrentTask(task);
}

void CurrentTaskBar::setTicket(const Ticket *ticket)
{
    if (m_isTracking || !m_taskManager)
        return;
    m_selectedTicketId = -1;
    setCurrentTask(m_taskManager->taskForTicket(ticket));
}

void CurrentTaskBar::setTicketId(int ticketId)
{
    if (m_isTracking || !m_taskManager)
        return;
    m_selectedTicketId = -1;
    setCurrentTask(m_taskManager->taskForTicketId(ticketId));
}

void CurrentTaskBar::setSelectedTicketId(int ticketId)
{
    m_selectedTicketId = ticketId;
    const bool link = ticketId != -1 && ticketId != currentTicketId();
    ui->taskNumLabel->setUnderlineOnHover(false);
    QFont f = ui->taskNumLabel->font();
    f.setUnderline(link);
    ui->taskNumLabel->setFont(f);
    ui->taskNumLabel->setEnabled(link);
}

void CurrentTaskBar::updateTicketNumberLink()
{
    ui->taskNumLabel->setEnabled(true);
    const QColor color = m_isTracking ? QColor(Qt::white) : QColor(Qt::black);
    ui->taskNumLabel->setTextColor(color);
    ui->taskNumLabel->setHoverTextColor(color);
    ui->taskNumLabel->setDisabledTextColor(color);
    QFont f = ui->taskNumLabel->font();
    f.setUnderline(false);
    if (m_isTracking) {
        const bool link = m_selectedTicketId != -1 && m_selectedTicketId != currentTicketId();
        f.setUnderline(link);
        ui->taskNumLabel->setEnabled(link);
    } else {
        ui->taskNumLabel->setEnabled(false);
    }
    ui->taskNumLabel->setFont(f);
}

int CurrentTaskBar::currentTicketId() const
{
    return m_task ? m_task->ticketId() : -1;
}

void CurrentTaskBar::onTicketNumberClicked()
{
    if (!m_isTracking)
        return;
    if (m_task) {
        if (Ticket *ticket = m_task->ticket()) {
            m_ticketSearchPending = false;
            emit enterTicket(ticket);
            return;
        }
    }
    m_ticketSearchPending = true;
    bool ok = false;
    const int number = ui->taskNumLabel->text().toInt(&ok, 10);
    emit searchTicket(ok ? number : 0);
}

void CurrentTaskBar::onBugChange()
{
    if (!m_task)
        return;
    if (m_isTracking) {
        const qint64 now = TrackingClock::bootMs();
        if (now - m_bugToggleStart < bugToggleIntervalMs)
            return;
        m_bugToggleStart = now;
        emit bugChanged();
    } else {
        m_task->toggleBug();
    }
    updateColors();
    updateTimeTrackingElements();
}

void CurrentTaskBar::setBug(bool isBug)
{
    if (m_task && m_task->isBug() != isBug)
        onBugChange();
}

QString CurrentTaskBar::currentNote() const
{
    return m_task ? m_task->userNote() : QString();
}

void CurrentTaskBar::previewNote()
{
    const QString note = currentNote();
    if (note.isEmpty()) {
        ui->editNoteButton->setText(QStringLiteral("( )"));
        return;
    }
    ui->editNoteButton->hide();
    ui->taskEdit->hideIcon();
    const QFontMetrics metrics(ui->taskEdit->font());
    const int limit = qMax(ui->taskEdit->width() - uiMetric(40), uiMetric(40));
    QString shown = QStringLiteral("( ") + note + QStringLiteral(" )");
    if (metrics.horizontalAdvance(shown) > limit)
        shown = QStringLiteral("( ") + elideText(note, limit, metrics) + QStringLiteral(" )");
    ui->taskEdit->setText(shown);
    ui->taskEdit->show();
    // A pointer that left before the preview was laid out under it sends the preview no
    // Leave: where the pointer is gets checked until the preview closes.
    m_previewSpot = QRect(ui->editNoteButton->mapToGlobal(QPoint()), ui->editNoteButton->size());
    m_previewWatch->start();
}

void CurrentTaskBar::watchPreview()
{
    if (m_isEditingNote || ui->taskEdit->isHidden()) {
        m_previewWatch->stop();
        return;
    }
    const QRect preview(ui->taskEdit->mapToGlobal(QPoint()), ui->taskEdit->size());
    const QPoint pointer = QCursor::pos();
    if (!preview.contains(pointer) && !m_previewSpot.contains(pointer))
        closePreview();
}

void CurrentTaskBar::closePreview()
{
    m_previewWatch->stop();
    ui->taskEdit->hide();
    ui->editNoteButton->setText(QStringLiteral("..."));
    ui->editNoteButton->show();
}

void CurrentTaskBar::startNoteEditing()
{
    if (!m_task)
        return;
    m_previewWatch->stop();
    m_isEditingNote = true;
    ui->taskEdit->showIcon();
    ui->taskEdit->setText(m_task->userNote());
    ui->taskEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->taskEdit->selectAll();
    ui->taskEdit->show();
    ui->taskEdit->setFocus();
    ui->editNoteButton->hide();
    updateColors();
    updateTitle();
}

void CurrentTaskBar::stopNoteEditing()
{
    m_isEditingNote = false;
    closePreview();
    updateColors();
    updateTitle();
}

void CurrentTaskBar::confirmNote()
{
    // Only an open edit is confirmed: a late Return or icon press after closing is not.
    if (!m_isEditingNote)
        return;
    const QString note = ui->taskEdit->text().simplified();
    stopNoteEditing();
    setUserNote(note);
}

void CurrentTaskBar::setUserNote(const QString &userNote)
{
    if (!m_task || !m_taskManager || userNote == m_task->userNote())
        return;
    const bool wasBug = m_task->isBug();
    Task *task = m_taskManager->taskForUserNote(m_task, userNote);
    if (!task)
        return;
    if (!m_isTracking) {
        setCurrentTask(task);
        return;
    }
    // The running timer goes on under the new note: announce the task, then the note.
    task->setBug(wasBug);
    m_task = task;
    ui->taskEdit->cancelEdit();
    emit currentTaskChanged(m_task);
    emit taskTextUpdated(m_task->numberPrefix(), m_task->shownTitle(true));
    updateUi();
    emit noteChanged();
    updateColors();
}

void CurrentTaskBar::updateTaskLabel()
{
    // A task whose ticket is not loaded still shows its own text, never the last one's.
    if (m_task)
        ui->taskLabel->setText(m_task->shownTitle(m_isTracking));
}

void CurrentTaskBar::alignToTicketList(const QRect &viewport)
{
    const int w = ui->stackedWidget->width();
    const int right = width() - viewport.width() - (w % 2 == 0 ? 1 : 0);
    if (right != contentsMargins().right())
        setContentsMargins(0, 0, qMax(right, 0), 0);
    ui->stackedWidget->move((viewport.left() + viewport.right()) / 2 - (w - 1) / 2, 0);
}

void CurrentTaskBar::setDisabledTasksDropDown(bool on)
{
    Q_UNUSED(on)
    updateColors();
}

void CurrentTaskBar::setScreenshot(const QPixmap &screenshot)
{
    Q_UNUSED(screenshot)
}

void CurrentTaskBar::onTaskClicked()
{
    if (m_isTracking || !m_taskManager)
        return;
    qInfo() << "CurrentTaskBar::onTaskClicked, calling projectTasksList with m_currentProjectId ="
            << m_projectId;
    m_tasks = m_taskManager->projectTasksList(m_projectId);
    if (m_tasks.isEmpty())
        return;
    m_tasksModel->setTasks(m_tasks);
    const QPoint p = ui->gridWidget->mapToGlobal(QPoint(0, ui->gridWidget->height() - 1));
    const int y = p.y() - ui->stackedWidget->height() / 2 + uiMetric(5);
    m_dropDown->showDrop(QPoint(p.x(), y), ui->gridWidget->width());
}

void CurrentTaskBar::onTaskChosen(int index)
{
    // A choice that arrives after a timer started would swap the shown task under the
    // running timer.
    if (m_isTracking || index < 0 || index >= m_tasks.size())
        return;
    Task *task = m_tasks.at(index);
    setCurrentTask(task);
    if (!task)
        return;
    if (Ticket *ticket = task->ticket())
        emit enterTicket(ticket);
    else if (task->ticketNum() >= 0)
        emit searchTicket(task->ticketNum());
}
