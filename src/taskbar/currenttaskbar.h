#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class DropDown;
class QPushButton;
class QFrame;
class QTimer;
class Task;
class TaskManager;
class TasksModel;
class Ticket;
class TimeSpent;

namespace Ui {
class CurrentTaskBar;
}

// The strip above the ticket list: the task the next timer start tracks, its times,
// the start/stop button, the bug mark, the user's note and the recent-task drop-down.
// While a timer runs the current task changes only through a note change.
class CurrentTaskBar : public QWidget
{
    Q_OBJECT
public:
    // The bug mark goes to the engine at most once in this many milliseconds.
    static constexpr qint64 bugToggleIntervalMs = 2000;
    // How often an open note preview checks that the pointer is still over it.
    static constexpr int previewWatchMs = 100;

    explicit CurrentTaskBar(TaskManager *manager, QWidget *parent = nullptr);
    ~CurrentTaskBar() override;

    void setTimeSpent(TimeSpent *timeSpent);
    Task *currentTask() const { return m_task; }
    void setTicket(const Ticket *ticket);
    void setSelectedTicketId(int ticketId);
    void setBug(bool isBug);
    void updateTotals();
    void alignToTicketList(const QRect &viewport);
    void setScreenshot(const QPixmap &screenshot);

    QSize sizeHint() const override;

signals:
    void screenshotClicked();
    void startStopClicked();
    void noteChanged();
    void bugChanged();
    void taskTextUpdated(const QString &ticketText, const QString &note);
    void currentTaskChanged(Task *task);
    void enterTicket(Ticket *ticket);
    void searchTicket(int ticketNumber);

public slots:
    void onTimerStarted();
    void onTimerStopped();
    void updateSpentTimes();
    void setUserNote(const QString &userNote);
    void onCurrentProjectChanged(int projectId);
    void updateCurrentTaskFromApi();
    void setDisabledTasksDropDown(bool on);
    void updateTimeTrackingElements();
    void updateColors();

private slots:
    void updateUi();
    void updateTitle();
    void onTaskClicked();
    void onBugChange();
    void updateTaskLabel();
    void onTicketNumberClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class CurrentTaskBarTest;

    // Appearance (the form's look, fonts, colours, shadow).
    void setUpAppearance();
    void initFonts();
    void createShadow();
    void updateBugGlyph();
    QPixmap projectLogo(int projectId) const;

    // Behaviour.
    void setUpFilters();
    void setUpConnections();
    void setCurrentTask(Task *task);
    void setTicketId(int ticketId);
    void setCurrentProject(int projectId);
    void setTaskPageActive(bool on);
    void updateTicketNumberLink();
    int currentTicketId() const;
    void updateStartButton();
    void startNoteEditing();
    void stopNoteEditing();
    void confirmNote();
    void previewNote();
    void watchPreview();
    void closePreview();
    void onTaskChosen(int index);
    bool isTotalsPageShowing() const;
    QString currentNote() const;

    Ui::CurrentTaskBar *ui;
    bool m_isTracking = false;
    bool m_isEditingNote = false;
    bool m_hasPendingProject = false;
    int m_projectId = -1;
    int m_pendingProjectId = -1;
    TaskManager *m_taskManager;
    Task *m_task = nullptr;
    TimeSpent *m_timeSpent = nullptr;
    // Boot-clock milliseconds of the last accepted bug toggle (or the construction).
    qint64 m_bugToggleStart = 0;
    QList<Task *> m_tasks;
    QPushButton *m_startButton = nullptr;
    DropDown *m_dropDown = nullptr;
    TasksModel *m_tasksModel = nullptr;
    int m_selectedTicketId = -1;
    bool m_ticketSearchPending = false;
    QFrame *m_shadow = nullptr;
    QTimer *m_previewWatch;
    // Where the note button was when the pointer opened the preview, in global pixels.
    QRect m_previewSpot;
};
