#include "browser/mainform.h"

#include "api/appinitapi.h"
#include "api/enqueueapirequest.h"
#include "api/neweventapi.h"
#include "api/projectsapi.h"
#include "api/socketio.h"
#include "api/ticketsapi.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "browser/projectsmodel.h"
#include "browser/projectsmodelproxy.h"
#include "editors/ticketcreator.h"
#include "mainwindow/joinprojectnotification.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/dropmenu.h"
#include "widgets/eventfilters.h"
#include "widgets/hoveringlistview.h"
#include "widgets/pixmaputils.h"

#include <QDebug>
#include <QSettings>
#include <QStackedWidget>

// Company and project selection.

namespace {

User *signedInUser()
{
    return Globals::instance()->options()->user();
}

// Ids in their first order, each once.
QList<int> uniqueIds(const QList<int> &ids)
{
    QList<int> out;
    for (int id : ids) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

QList<int> toIds(const QVariant &value)
{
    QList<int> ids;
    for (const QVariant &v : value.toList()) {
        bool ok = false;
        const int id = v.toInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

QVariantList toVariantList(const QList<int> &ids)
{
    QVariantList list;
    for (int id : ids)
        list.append(id);
    return list;
}

// The stored project access notices in the signed-in user's settings group.
class StoredNotices
{
public:
    StoredNotices() { m_settings.beginGroup(signedInUser()->email()); }
    ~StoredNotices() { m_settings.endGroup(); }

    bool exists() const { return m_settings.contains(companyProjectsKey); }
    QVariantMap map() const { return m_settings.value(companyProjectsKey).toMap(); }
    // Writes the map, or drops the key when the map is empty; true when it was dropped.
    bool write(const QVariantMap &map)
    {
        if (map.isEmpty()) {
            m_settings.remove(companyProjectsKey);
            return true;
        }
        m_settings.setValue(companyProjectsKey, map);
        return false;
    }
    void remove() { m_settings.remove(companyProjectsKey); }

private:
    QSettings m_settings;
};

} // namespace

void MainForm::setUpCompanyConnections()
{
    // Before the ticket queries connect theirs: a reply's cache key is settled first.
    setUpCacheConnections();

    // The shell builds the proxy without its source so far.
    if (!m_projectsProxy->sourceModel())
        m_projectsProxy->setSourceModel(m_projectsModel);

    HoveringListView *view = ui->projectsListView;
    connect(m_projectsProxy, &QAbstractItemModel::dataChanged, this,
            &MainForm::selectCurrentProjectRow);
    view->viewport()->installEventFilter(
        new EventFilter(view->viewport(), QEvent::Paint, [this](QEvent *) {
            selectCurrentProjectRow();
            return false;
        }));
    connect(view, &QAbstractItemView::pressed, this, &MainForm::onProjectPressed);

    connect(m_projectsApi, &BaseAPI::started, this, [this] {
        m_projectsRequestCompanyId = m_currentCompanyId;
        setProjectListUpdates(false);
    });
    connect(m_projectsApi, &BaseAPI::finished, m_projectsModel,
            &ProjectsModel::updateHiddenCountIcon);
    connect(m_projectsApi, &BaseAPI::finished, this, &MainForm::onProjectsLoaded);
    connect(m_projectsApi, &BaseAPI::error, this, [this] { setProjectListUpdates(true); });
    if (m_newEventApi) {
        connect(m_projectsApi, &BaseAPI::finished, m_newEventApi, &BaseAPI::enqueue);
        connect(m_newEventApi, &BaseAPI::finished, this, [this] { setProjectListUpdates(true); });
        connect(m_newEventApi, &BaseAPI::error, this, [this] { setProjectListUpdates(true); });
    } else {
        connect(m_projectsApi, &BaseAPI::finished, this, [this] { setProjectListUpdates(true); });
    }

    connect(Globals::instance()->options(), &Options::companyHasToBeUpdated, this, [this] {
        if (m_appInitApi && !m_appInitApi->isBusy())
            m_appInitApi->enqueue();
    });
    if (m_appInitApi)
        connect(m_appInitApi, &BaseAPI::finished, this, &MainForm::onAppInit);
    connect(ui->companyChangeLabel, &ClickableLabel::clicked, this,
            &MainForm::showCompanyChangeWidget);
    connect(m_companies, &EntityCollection::allUpdated, this,
            [this] { ui->companyChangeLabel->setVisible(m_companies->count() > 1); });
    connect(ui->joinProject, &JoinProjectNotification::clicked, this,
            &MainForm::onJoinProjectAcknowledged);
    auto forOwners = [this] {
        if (signedInUser()->isOwner())
            updateTicketCreatorProject();
    };
    connect(m_tickets, &EntityCollection::allUpdated, this, forOwners);
    connect(m_projects, &EntityCollection::entityUpdated, this, forOwners);
}

void MainForm::setProjectListUpdates(bool on)
{
    ui->projectsListView->setUpdatesEnabled(on);
}

void MainForm::onAppInit()
{
    qInfo() << "MainForm: appInitAPI finished";
    User *user = signedInUser();
    m_projectNoticePending = m_appInitApi && m_appInitApi->hasNewCompany();
    if (!m_projectNoticePending) {
        StoredNotices notices;
        if (notices.exists()) {
            if (notices.map().isEmpty() || m_companies->count() == 1)
                notices.remove();
            else
                m_projectNoticePending = true;
        }
    }
    user->setCurrentCompanyUid(Globals::instance()->options()->companyUid());
    saveUserCache();
    if (m_timeSpent)
        m_timeSpent->loadSpentTime();
    m_projectsModel->setShowHidden(false);
    saveCompaniesCache();
    setCurrentCompany(m_companies->currentId());
    syncCurrentTaskAndTimers();
    updateAvatar();
    updateCompanyChangeIcon();
    if (m_firstAppInit && user->isOwner()) {
        m_firstAppInit = false;
        updateTicketCreatorProject();
    }
}

void MainForm::setCurrentCompany(int id)
{
    setCurrentCompanyInGui(id);
    m_companyJustSelected = true;
    updateProjects();
}

void MainForm::setCurrentCompanyInGui(int id)
{
    if (!Globals::instance()->companyById(id))
        id = signedInUser()->idCompany();
    Company *company = Globals::instance()->companyById(id);
    if (id == m_currentCompanyId || !company)
        return;

    m_companies->setCurrentId(id);
    loadLastScreenshotCache();

    Options *options = Globals::instance()->options();
    options->setCompanyUid(company->uid());
    options->setTimezoneOffset(company->timezoneOffset());
    Globals::instance()->usersCache()->reloadUsers(id);
    m_usersCoverConnection = true;
    options->setScreensInterval(company->screensInterval());
    options->setScreenshotHeight(company->screensQuality());
    // The socket carries the company's uid: the old company's events stop here.
    if (SocketIO *socket = Globals::instance()->socket())
        socket->reconnect();
    qInfo() << "MainForm::setCurrentCompanyInGui, companyUid = " << company->uid();
    qInfo() << "MainForm::setCurrentCompanyInGui, id = " << id;

    if (m_currentCompanyId == -1) {
        m_currentCompanyId = id;
    } else {
        saveProjectsCache();
        saveTicketsCache();
        saveFilterSelection();
        // Re-reads of the list left would go out under the new company's header.
        m_ticketsApi->clearQueue();
        m_currentCompanyId = id;
        restoreFilterSelection();
        loadProjectsCache();
        // The new company's list is read for the project it is about to show, not for
        // the project of the company left.
        const int project =
            m_projects->entityById(m_projects->currentId()) ? m_projects->currentId() : -1;
        loadCachedTickets(project);
        setCurrentProjectInGui(m_projects->currentId());
        // A reply in flight for the company left does not stand for this one's.
        if (m_appInitApi)
            m_appInitApi->enqueue();
    }
    emit currentCompanyChanged(id);
}

void MainForm::updateProjects()
{
    askProjects(true);
}

void MainForm::onProjectsChanged()
{
    askProjects(false);
}

// A queued call asks the same and leaves after this ask: its reply serves it; so does the
// reply in flight for this company, unless the list changed since it was sent.
void MainForm::askProjects(bool joinInFlight)
{
    SocketIO *socket = Globals::instance()->socket();
    if (!socket || !socket->isConnected())
        return;
    if (m_projectsApi->queuedCalls() > 0 ||
        (joinInFlight && m_projectsApi->isBusyForCurrentCompany()))
        return;
    enqueueApiRequest(m_projectsApi,
                      QMap<QString, QString>{{QStringLiteral("is_active"), QStringLiteral("1")}});
}

QList<int> MainForm::loadedProjectIds() const
{
    QList<int> ids;
    for (int i = 1; i < m_projects->count(); ++i)
        ids.append(m_projects->idAt(i));
    return uniqueIds(ids);
}

QStringList MainForm::projectNamesOf(const QList<int> &ids) const
{
    QStringList names;
    QList<int> named;
    for (int i = 1; i < m_projects->count(); ++i) {
        auto *project = qobject_cast<Project *>(m_projects->at(i));
        if (project && ids.contains(project->id()) && !named.contains(project->id())) {
            named.append(project->id());
            names.append(project->name());
        }
    }
    return names;
}

bool MainForm::userOwnsCompany(const Company *company) const
{
    return company->isMy() || signedInUser()->authItems().isOwner();
}

// Shows the access notice for the current company; false when it names nothing.
bool MainForm::showProjectNotice(const QStringList &names)
{
    const Company *company = Globals::instance()->companyById(m_currentCompanyId);
    if (names.isEmpty() || !company || userOwnsCompany(company))
        return false;
    ui->joinProject->setProjects(names, company->name());
    ui->ticketsStackedWidget->setCurrentWidget(ui->joinProjectNotificationPage);
    return true;
}

void MainForm::onProjectListSettled()
{
    setCurrentProject(m_projects->currentId());
    m_projects->setCacheKey(QString::number(m_currentCompanyId));
    saveProjectsCache();
    ui->projectsListView->updateGeometry();
    emit projectLoaded();
}

void MainForm::onProjectsLoaded()
{
    qInfo() << "ProjectsAPI::finished, setting current project = " << m_projects->currentId();
    if (m_projectsRequestCompanyId != m_currentCompanyId) {
        // The list of a company left meanwhile: the shown company's own comes next.
        loadProjectsCache();
        return;
    }

    if (m_projects->count() > 0 && !m_projects->current())
        m_projects->setCurrentId(m_projects->count() < 2 ? -1 : m_projects->idAt(1));

    Globals *globals = Globals::instance();
    const QString companyKey = QString::number(m_currentCompanyId);
    if (m_currentCompanyId != -1) {
        QList<int> fresh = loadedProjectIds();
        const QList<int> cached = cachedProjectIds();
        if (!cached.isEmpty() && cached.size() < fresh.size()) {
            for (int id : cached)
                fresh.removeAll(id);
            m_projects->setCurrentId(fresh.first());
            onProjectListSettled();
            if (const Company *company = globals->companyById(m_currentCompanyId)) {
                StoredNotices notices;
                QVariantMap map = notices.map();
                QList<int> pending = toIds(map.value(companyKey));
                if (pending.isEmpty() && m_projectNoticePending) {
                    pending = loadedProjectIds();
                } else {
                    for (int id : fresh) {
                        if (!pending.contains(id))
                            pending.append(id);
                    }
                }
                map.insert(companyKey, toVariantList(pending));
                const QStringList names = projectNamesOf(pending);
                if (names.isEmpty() || userOwnsCompany(company)) {
                    map.remove(companyKey);
                    notices.write(map);
                } else {
                    notices.write(map);
                    showProjectNotice(names);
                }
            }
            return;
        }
    }
    onProjectListSettled();

    if (m_projects->count() < 2 && !m_projectNoticePending) {
        const Company *company = globals->companyById(m_currentCompanyId);
        if (m_companies->count() == 2 && company) {
            if (company->isMy() && m_projectsSeen)
                return;
            // Two companies without a project would hand the page back and forth.
            if (m_movedFromEmptyCompany)
                return;
            if (!company->isMy())
                m_projectsSeen = false;
            for (const EntityBase *other : m_companies->entities()) {
                if (other && other->id() != m_currentCompanyId) {
                    m_movedFromEmptyCompany = true;
                    setCurrentCompanyInGui(other->id());
                    break;
                }
            }
            return;
        }
    } else if (m_projects->count() >= 2) {
        m_projectsSeen = true;
        m_movedFromEmptyCompany = false;
    }

    if (!m_projectNoticePending || m_projects->count() < 2)
        return;
    StoredNotices notices;
    QVariantMap map = notices.map();
    if (!map.contains(companyKey))
        return;
    QList<int> pending = toIds(map.value(companyKey));
    if (pending.isEmpty()) {
        pending = loadedProjectIds();
        const QList<int> cached = cachedProjectIds();
        if (!cached.isEmpty() && cached.size() < pending.size()) {
            for (int id : cached)
                pending.removeAll(id);
            map.insert(companyKey, toVariantList(pending));
            notices.write(map);
            m_projects->setCurrentId(pending.first());
            onProjectListSettled();
        }
    }
    const QStringList names = projectNamesOf(pending);
    if (m_projects->currentId() == -1) {
        for (int i = 1; i < m_projects->count(); ++i) {
            if (pending.contains(m_projects->idAt(i))) {
                m_projects->setCurrentId(m_projects->idAt(i));
                onProjectListSettled();
                break;
            }
        }
    }
    if (!globals->companyById(m_currentCompanyId) || showProjectNotice(names))
        return;
    map.remove(companyKey);
    if (notices.write(map))
        m_projectNoticePending = false;
}

void MainForm::onJoinProjectAcknowledged()
{
    m_projectNoticePending = false;
    StoredNotices notices;
    if (notices.exists()) {
        QVariantMap map = notices.map();
        map.remove(QString::number(m_currentCompanyId));
        notices.write(map);
    }
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketsListPage);
}

void MainForm::onProjectLoadedFirstPick()
{
    if (m_companyJustSelected) {
        qDebug() << "MainForm::projectLoaded";
        QWidget *creator = Globals::instance()->ticketCreator();
        if (creator && (!signedInUser()->isOwner() || m_currentProjectId < 0))
            creator->hide();
        const QModelIndex first = m_projectsProxy->index(1, 0);
        if (m_projects->currentId() == -1 && first.isValid() && m_autoPickProject) {
            m_autoPickProject = false;
            qDebug() << "MainForm::projectLoaded projectsListView::pressed";
            emit ui->projectsListView->pressed(first);
        }
    }
    m_autoPickProject = false;
}

void MainForm::leaveSettingsPage()
{
    // The main window leaves its settings page on the widget's back signal.
    if (m_settingsWidget && m_settingsWidget->isVisible() &&
        m_settingsWidget->metaObject()->indexOfSignal("back()") >= 0)
        QMetaObject::invokeMethod(m_settingsWidget, "back");
}

void MainForm::onProjectPressed(const QModelIndex &index)
{
    leaveSettingsPage();
    auto *project = index.data(ProjectsModel::ProjectRole).value<Project *>();
    if (!project) {
        if (!m_projectsModel->showsAllProjects()) {
            const QPersistentModelIndex row(index);
            m_projectsModel->setShowHidden(true);
            if (row.isValid())
                ui->projectsListView->scrollTo(row, QAbstractItemView::EnsureVisible);
        }
        return;
    }
    const int id = project->id();
    if (ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage &&
        id == m_currentProjectId) {
        onLeaveTicketComments();
        return;
    }
    qInfo() << "projectstListView::clicked, setting current project with id =" << id;
    onReturnFromManageCategories(id);
    setCurrentProject(id);
    updateTicketCreatorProject();
    m_companyJustSelected = false;
}

void MainForm::setCurrentProject(int id)
{
    setCurrentProjectInGui(id);
    SocketIO *socket = Globals::instance()->socket();
    if (socket && socket->isConnected())
        return;
    showNoTicketsFoundMessage();
    updateTickets();
    emit ticketsLoaded();
}

void MainForm::setCurrentProjectInGui(int id)
{
    if (id != -1 && id == m_currentProjectId)
        return;
    qInfo() << "MainForm::setCurrentProjectInGui, id = " << id;
    if (!m_projects->entityById(id))
        id = -1;
    if (id == m_currentProjectId)
        return;
    qInfo() << "MainForm::setCurrentProjectInGui, setting current project id = " << id;
    m_projects->setCurrentId(id);
    onLeaveTicketComments();
    leaveKeywordSearch();
    m_currentProjectId = id;
    selectCurrentProjectRow();
    switchTicketsCache();
    updateTickets();
    emit currentProjectChanged(id);
    m_categoryNames.clear();
    m_categoryIds.clear();
    m_categoryUseCounts.clear();
    onUpdateCategory(0);
}

void MainForm::selectCurrentProjectRow()
{
    QAbstractItemView *view = ui->projectsListView;
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    m_projectsProxy->sort(0, Qt::AscendingOrder);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        auto *project = index.data(ProjectsModel::ProjectRole).value<Project *>();
        if (project && project->id() == m_currentProjectId) {
            if (view->currentIndex() != index)
                view->setCurrentIndex(index);
            return;
        }
    }
}

void MainForm::updateCompanyChangeIcon()
{
    const qreal ratio = devicePixelRatioF();
    const int tile = roundIconSize;
    const int side = qRound(tile * ratio);
    const QPixmap picture = PixmapUtils::svgLogo(QStringLiteral(":/assets/images/company.svg"),
                                                 QSize(side, side), 0, ratio);
    ui->companyChangeLabel->setCircleBackgroundPixmap(picture, QSize(tile, tile));
    ui->companyChangeLabel->setVisible(m_companies->count() > 1);
}

void MainForm::showCompanyChangeWidget()
{
    QList<QWidget *> entries;
    for (const EntityBase *entity : m_companies->entities()) {
        auto *company = qobject_cast<const Company *>(entity);
        if (!company)
            continue;
        auto *entry = new ClickableLabel();
        entry->setTextFormat(Qt::PlainText);
        entry->setClickable(true);
        entry->setHoverBackgroundColor(QColor(0xec, 0xec, 0xec));
        entry->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        entry->setContentsMargins(uiMetric(10), uiMetric(5), uiMetric(10), uiMetric(5));
        entry->setEnabled(!Globals::instance()->isTimerActive());
        entry->setText(company->name().simplified());
        if (company->id() == m_currentCompanyId)
            entry->setBackgroundColor(QColor(0xec, 0xec, 0xec));
        entries.append(entry);
        const int id = company->id();
        connect(entry, &ClickableLabel::clicked, this, [this, id, entry] {
            pickCompany(id);
            if (QWidget *menu = entry->window())
                menu->close();
        });
    }
    DropMenu *menu =
        DropMenu::create(QStringLiteral("companiesDropDown"), ui->companyChangeLabel, entries);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint corner =
        ui->avatarLabel->mapToGlobal(QPoint(ui->avatarLabel->width(), ui->avatarLabel->height()));
    menu->popupAt(corner - QPoint(uiMetric(17) + uiMetric(25), uiMetric(17) + uiMetric(30)));
    menu->show();
}

void MainForm::pickCompany(int id)
{
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketsListPage);
    if (id != m_currentCompanyId) {
        leaveSettingsPage();
        // The new company's list is asked for by the switch itself.
        m_listReadsHeld = true;
        onLeaveTicketComments();
        m_listReadsHeld = false;
    }
    m_autoPickProject = true;
    setCurrentCompany(id);
    if (TicketCreator *creator = ticketCreator())
        creator->clearData();
    updateTicketCreatorProject();
}
