#pragma once

#include "tracking/taskmanager.h"

#include <QDateTime>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

using Filters = QMap<QString, QString>;
using Sortings = QStringList;

class AppInitAPI;
class ClickableLabel;
class Company;
class CommentsAPI;
struct CommentItem;
class CommentItemCacheDelegate;
class CommentsModel;
class CurrentTaskBar;
class DropProperty;
class EntityCollection;
class EntityCollectionWithAll;
class IconItemDelegate;
class IdleDialog;
class MainFormUi;
class MinimalBarWindow;
class NewEventAPI;
class ProjectsAPI;
class ProjectsModel;
class ProjectsModelProxy;
class QLabel;
class QPixmap;
class QTimer;
class Ticket;
class TicketCreator;
class TicketInfoAPI;
class TicketItemDelegate;
class TicketsAPI;
class TicketsModel;
class TicketsPageFinderAPI;
class TimeManager;
class TimeSpent;
class UnreadTicketCommentsAPI;

// The page after sign-in: the project column and the company and avatar buttons on
// the left, the current-task bar over the ticket pages on the right. It owns the
// browser's models, requests and the tracking engine of the signed-in user.
//
// The behaviour is split by topic over several source files: the shell here
// (mainform.cpp), company and project selection (mainform_companies.cpp), ticket
// queries (mainform_tickets.cpp), the cache (mainform_cache.cpp), timer routing
// (mainform_timer.cpp), the comments page (mainform_comments.cpp) and its header
// (mainform_header.cpp, its tag and name field in mainform_tags.cpp).
class MainForm : public QWidget
{
    Q_OBJECT

public:
    MainForm(AppInitAPI *appInit, NewEventAPI *newEvents, QWidget *parent = nullptr);
    ~MainForm() override;

    void insertSettingsWidget(QWidget *widget);
    void hideContent(bool hide);
    bool isTimerRunning() const;
    // Stops a running timer and gives the outbox up to outboxDeliveryMs to deliver the
    // stop; `done` runs once afterwards, told whether the outbox emptied in time. With
    // nothing to deliver it runs at once.
    static constexpr int outboxDeliveryMs = 3000;
    void stopTimerAndDeliver(const std::function<void(bool delivered)> &done);
    TimeSpent *timeSpent() const { return m_timeSpent; }
    TimeManager *timeManager() const { return m_timeManager; }
    // A sign-out waits for the outbox to deliver its stop.
    bool isSigningOut() const { return m_logoutPending; }
    TaskManager *taskManager() { return &m_taskManager; }
    CurrentTaskBar *currentTaskBar() const { return m_currentTaskBar; }
    void connectMinimalBarWindow(MinimalBarWindow *bar);

    int currentCompanyId() const { return m_currentCompanyId; }
    int currentProjectId() const { return m_currentProjectId; }
    int openedTicketId() const { return m_openedTicketId; }
    MainFormUi *form() const { return ui; }

signals:
    void projectLoaded();
    void updateFounded();
    void logout();
    void raiseMainWindow();
    void timerStarted(QDateTime time);
    void timerStopped(QDateTime time);
    void needScreenshotAgreement();
    void goToSettings();
    void startUpdate();
    void updateUserName(QString userName);
    void spentTimeUpdated(int seconds);
    void ticketsLoaded();
    void currentCompanyChanged(int companyId);
    void currentProjectChanged(int projectId);
    void doingSyncAll();

public slots:
    void onUpdateCategory(int suggested = 0);
    void onLogin();
    void onAppInit();
    void onLogout();
    void startStopTimer();
    void onUpdateFound();
    void onUpdateNotFound();
    void onManageCategories();
    void onReturnFromManageCategories(int id);
    void updateAvatar();
    void updateCompanyChangeIcon();
    void updateProjects();
    // The service changed the projects: asked again even while a list is on its way.
    void onProjectsChanged();
    void updateCounts(int count);
    void updateTickets();
    void findPageTickets(Filters &filters, Sortings &sortings);
    void updateSearch();
    void showCompanyChangeWidget();
    void updateScreenshotLabel();
    void updateTotalTimeLabel();
    void setCurrentCompany(int id);
    void setCurrentCompanyInGui(int id);
    void setCurrentProject(int id);
    void setCurrentProjectInGui(int id);
    void setCurrentTicketInGui(int id);
    void syncAll();
    void updateStartStopActionName();
    void showIdleDialog(QDateTime idleShowTime);
    void showOverworkDialog();
    void showTimeIsIncorrectDialog();
    void showNotSavedToDiskDialog();
    void showActionsNotStoredDialog();
    void showOutboxRowsUnreadableDialog(int count, const QString &movedAside);
    void onSuspendDetected(QDateTime suspendTime);
    void selectTicketByCurrentTask();
    void onFiltersChanged();
    void keywordSearchToggled();
    void updateFiltersPage();
    void showNoTicketsFoundMessage();
    void showNoTicketFoundMessage(int ticketNumber);
    void showTicketListMessage(QString msg);
    void syncCurrentTaskAndTimers();
    void onEnterTicketComments(const Ticket *ticket);
    void onEnterTicketComments(int ticketId);
    void onLeaveTicketComments();
    void setTicketToTaskBar(int ticketId);
    void setTicketToTaskBar(const Ticket *ticket);
    void updateCommentEditorStatusGeometry();
    void onCurrentTaskChanged();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class MainFormTest;
    friend class MainFormCompaniesTest;
    friend class CommentsPageTest;
    friend class TicketQueriesTest;
    friend class CommentsPageBench;
    friend class CommentsLargeTest;
    friend class CommentsLiveTest;
    friend class CommentsReadingTest;
    friend class EmptyTicketPageTest;
    friend class CommentClicksTest;
    friend class CommentComposerPageTest;
    friend class ComposerVoiceTest;
    friend class TagHeaderTest;
    friend class ManageCategoriesPageTest;
    friend class TicketCreatorPageTest;
    friend class TicketChangeRepliesTest;

    // ---- Shell (mainform.cpp) ----
    void setUpLeftPane();
    void setUpTicketList();
    void setUpLayoutConnections();
    void setUpShellConnections();
    void setUpSocketConnections();
    void setUpDoubleEsc();
    void hideDoubleEscHint();
    void createTaskBar();
    void alignTaskBar();
    int toolBarSideOffset() const;
    void updateControlBarMargins(bool scrollBarOn, int width);
    void refreshMainWindowTitle();
    void onScreenChanged();

    // ---- Company and project selection (mainform_companies.cpp) ----
    void setUpCompanyConnections();
    void onProjectPressed(const QModelIndex &index);
    void onProjectsLoaded();
    void selectCurrentProjectRow();
    void onProjectLoadedFirstPick();
    void onJoinProjectAcknowledged();
    void updateTicketCreatorProject();
    void onProjectListSettled();
    void setProjectListUpdates(bool on);
    void askProjects(bool joinInFlight);
    void pickCompany(int id);
    void leaveSettingsPage();
    void showTrackingControlsInSettings();
    bool userOwnsCompany(const Company *company) const;
    QList<int> loadedProjectIds() const;
    QList<int> cachedProjectIds() const;
    QStringList projectNamesOf(const QList<int> &ids) const;
    bool showProjectNotice(const QStringList &names);

    // ---- Ticket queries (mainform_tickets.cpp) ----
    void setUpTicketQueryConnections();
    void setUpTaskBarTicketConnections();
    void filterModeFilters(Filters &filters) const;
    void sendTicketsQuery(const Filters &filters, const Sortings &sortings,
                          const QString &cacheKey);
    void onTicketsLoaded();
    void onTicketInfoLoaded();
    void searchTicketByNumber(int ticketNumber);
    void findPagesByTicket(Ticket *ticket);
    void leaveKeywordSearch();
    void setTicketToOpen(int id);
    void openOrSearchTicketToOpen();
    void startPageSearch();
    void onPageFinderFinished(TicketsPageFinderAPI *finder, const Filters &filters,
                              const Sortings &sortings, int *lastPage);
    void endPageSearch(bool giveUp);

    // ---- Cache (mainform_cache.cpp) ----
    void loadCaches();
    void saveAllCaches();
    void setUpCacheConnections();
    void saveUserCache();
    void saveSessionCache();
    void saveCompaniesCache();
    void saveProjectsCache();
    void saveTicketsCache();
    void saveLastScreenshotCache();
    void saveFilterSelection();
    void loadSessionCache();
    void loadUserCache();
    void loadCompaniesCache();
    void loadProjectsCache();
    void loadCachedTickets();
    // The list of a project the page is about to show (a company switch).
    void loadCachedTickets(int projectId);
    void loadLastScreenshotCache();
    void restoreFilterSelection();
    void switchTicketsCache();
    // "company|project|ticket filter|assignee filter" of the selection shown now.
    QString ticketsCacheKey() const;
    QString ticketsCacheKey(int projectId) const;
    void onTicketsReplyArrived();

    // ---- Timer routing (mainform_timer.cpp) ----
    void setUpTrackingConnections();
    void stopTimerAt(const QDateTime &time);
    void startTimerForCurrentTask();
    void positionNotificationBar();
    void onInstantScreenRequest();
    void onScreenshotClicked();
    void onScreenshotGrabbed(const QPixmap &screenshot);
    bool hasScreenshotAgreement() const;

    // ---- Comments page and header (mainform_comments.cpp, mainform_header.cpp) ----
    void setUpCommentsPage();
    void setUpHeader();
    void onCommentsPageRead();
    void onCommentsFailed();
    void onCommentsLoaded();
    // The comments being read are those of the ticket shown.
    bool isReadingShownTicket() const;
    void onNewIssueComment(qint64 commentId, qint64 ticketId);
    void openCommentLink(const QString &link);
    void placeFloatingHeader();
    void dropCommentFetches();
    // Players, selection and found links of the comments shown go when a page is
    // entered or left.
    void resetCommentList();
    void reloadComments();
    bool isShownTicket(qint64 ticketId) const;
    // Clicks on comment rows (mainform_commentrows.cpp).
    void setUpCommentRowActions();
    void onCommentRead(const CommentItem &item);
    void onCommentStar(const CommentItem &item);
    void openCommentMedia(const CommentItem &item);
    void setTicketStar(int ticketId, bool starred);
    // The comment composer over the list (mainform_composer.cpp).
    void setUpComposer();
    void placeComposer();
    void placeFloatingWidgets();
    void onComposerHeightChanged();
    void onCommentReply(const CommentItem &item);
    void showComposerStatus(const QString &status);
    void hideComposerStatus();
    // The new-ticket form over the ticket list's first row (mainform_creator.cpp).
    void setUpTicketCreator();
    TicketCreator *ticketCreator() const;
    void onTicketCreatorResized();
    void remeasureTicketCreatorRow();
    // Ticket header (mainform_header.cpp).
    void fillHeader(const Ticket *ticket);
    void setHeaderRights();
    void showStar(bool starred);
    void showBug(bool isBug);
    void showPriority(int index);
    void onStarClicked();
    void onBugClicked();
    bool onPriorityKey(QEvent *event);
    int categoryProjectId() const;
    // Tag chip and name field of the ticket header (mainform_tags.cpp).
    void setUpTagHeader();
    void fillHeaderTagAndName(const Ticket *ticket);
    void refreshTicketHeader(int ticketId);
    void updateAddTagVisibility();
    void onTicketNameEditingFinished();
    void onTagPicked(const QString &text);
    void onTagRemoved();
    void sendTicketCategory(int ticketId, int categoryId);
    void onAddTagClicked();
    // Tag management page (mainform_categories.cpp).
    void setUpCategoriesPage();
    void onCategoriesEsc();
    void sendCategoryChange(int idx, const QString &name, const QString &weight);
    void sendCategoryCreate(const QString &name, const QString &weight);
    void sendCategoriesDelete(const QList<int> &positions);
    void sendCategoriesMove(const QList<int> &positions);
    QStringList managedCategoryIds(const QList<int> &positions) const;

    // ---- Priority drop-down of the ticket header (mainform_priority.cpp) ----
    friend class PriorityDropDownTest;

public:
    DropProperty *priorityDrop() const;

private:
    void onPriorityClicked();
    void onPriorityChosen(int row);
    QPointer<DropProperty> m_priorityDrop;

    MainFormUi *ui;
    EntityCollection *m_companies;
    EntityCollectionWithAll *m_projects;
    EntityCollection *m_tickets;
    ProjectsAPI *m_projectsApi;
    ProjectsModel *m_projectsModel;
    ProjectsModelProxy *m_projectsProxy;
    TicketsAPI *m_ticketsApi;
    TicketInfoAPI *m_ticketInfoApi;
    TicketsModel *m_ticketsModel;
    TimeManager *m_timeManager = nullptr;
    TimeSpent *m_timeSpent = nullptr;
    QPointer<IdleDialog> m_idleDialog;
    QPointer<ClickableLabel> m_notificationBar;
    AppInitAPI *m_appInitApi;
    TaskManager m_taskManager;
    CurrentTaskBar *m_currentTaskBar = nullptr;
    // What keeps the task bar beside the scroll bars; undone before the form's parts go.
    QList<QPointer<QObject>> m_scrollBarFilters;
    QMetaObject::Connection m_pageChangedConnection;
    int m_currentCompanyId = -1;
    int m_currentProjectId = -2;
    int m_ticketToOpen = -1;
    int m_searchMode = 0;
    QLabel *m_statusFrame = nullptr;
    QLabel *m_statusLabel = nullptr;
    int m_openedTicketId = -1;
    UnreadTicketCommentsAPI *m_unreadTicketCommentsApi;
    NewEventAPI *m_newEventApi;
    EntityCollection *m_comments;
    CommentsAPI *m_commentsApi;
    // Deleted by the main window at sign-out, before this page.
    QPointer<QWidget> m_settingsWidget;
    int m_priorityRow = 0;
    int m_starredSectionCount = 0;
    QStringList m_categoryNames;
    QList<int> m_categoryIds;
    QList<int> m_categoryUseCounts;
    // Tag list requests: the newest of all and the newest for the user's own tags.
    int m_categoryRequestSerial = 0;
    int m_ownCategoryRequestSerial = 0;
    bool m_companyJustSelected = false;
    bool m_autoPickProject = false;
    int m_openedTicketProjectId = -1;
    bool m_projectNoticePending = false;
    int m_replacedTicketFilter = -1;

    IconItemDelegate *m_projectsDelegate = nullptr;
    TicketItemDelegate *m_ticketsDelegate = nullptr;
    // Double-Esc on the comments page and on the tag management page.
    bool m_commentsEscArmed = false;
    bool m_categoriesEscArmed = false;
    QTimer *m_commentsEscTimer = nullptr;
    QTimer *m_categoriesEscTimer = nullptr;

    // ---- members: ticket queries ----
    // Cache key of the list query last sent (what its reply is stored under); empty
    // for a keyword query, whose lists are never cached.
    QString m_ticketsQueryKey;
    // Set while a company switch leaves the page: the list it leaves is not read again.
    bool m_listReadsHeld = false;
    // The users list asked at the company's selection stands for the socket's next
    // connection.
    bool m_usersCoverConnection = false;
    // The ticket to open whose page search has run; one search per ticket.
    int m_pageSearchTicket = -1;
    QPointer<TicketsPageFinderAPI> m_pageFinder;

    // ---- members: comments page and header ----
    int m_openedTicketNumber = -1;
    // Single comments asked for the ticket shown (CommentGetAPI).
    QList<QPointer<QObject>> m_commentFetches;
    CommentsModel *m_commentsModel = nullptr;
    CommentItemCacheDelegate *m_commentsDelegate = nullptr;
    // The comments arrived while their rows were still made: the list goes to its end
    // once they are.
    bool m_commentsToBottom = false;

    // ---- members: company and project selection ----
    // A loaded project list has held a project.
    bool m_projectsSeen = false;
    bool m_firstAppInit = true;
    // The two-company rule moved away from a company without projects; it moves
    // again only after a list with a project.
    bool m_movedFromEmptyCompany = false;
    // The company the project request in flight was sent for.
    int m_projectsRequestCompanyId = -1;

    // ---- members: new-ticket form ----
    // The form's status shown in the list's message line, and the line's text before it.
    QString m_creatorStatus;
    QString m_messageBeforeCreatorStatus;

    // ---- members: cache ----
    // The tickets cache key of the list the ticket collection holds now (empty for a
    // keyword search).
    QString m_ticketsListKey;

    // ---- members: timer routing ----
    // The idle question's countdown step; tests shorten it.
    int m_idleDialogTickMs = 1000;
    // A sign-out waits for the outbox to send the stop.
    bool m_logoutPending = false;
};
