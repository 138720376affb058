#include "browser/mainform.h"

#include "api/ticketsapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "browser/mainformui.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/combobox.h"

#include <QDebug>
#include <QPixmap>

// What the page keeps in the user's cache for the next start, and reads back at
// start and after each switch of company, project or filter.

namespace {

enum CacheType
{
    UserType = 2,
    CompaniesType = 4,
    ProjectsType = 5,
    TicketsType = 6,
    LastScreenshotType = 9,
    CompanyUidType = 10,
    TasksType = 11,
    TimezoneOffsetType = 12,
    TicketFilterType = 14,
    AssigneeFilterType = 15,
};

constexpr int openTicketsIndex = 1;
constexpr int allAssigneesIndex = 0;

CacheStorage *cache()
{
    return CacheStorage::instance();
}

// A stored combo box index, or `fallback` when it is missing, unreadable or out of range.
int storedIndex(const QVariant &value, int count, int fallback)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    return ok && index >= 0 && index < count ? index : fallback;
}

} // namespace

void MainForm::setUpCacheConnections()
{
    // A reply is stored for the selection that asked for it (the key travels with the
    // query), whatever was chosen while it was in flight.
    connect(m_ticketsApi, &BaseAPI::finished, this, &MainForm::onTicketsReplyArrived);
}

void MainForm::onTicketsReplyArrived()
{
    m_ticketsListKey = m_ticketsQueryKey;
    const QString shown = m_searchMode == 0 ? ticketsCacheKey() : QString();
    if (m_ticketsListKey == shown || m_searchMode != 0)
        return;
    // A reply for a selection left meanwhile: it is kept under its own key, and the
    // list goes back to what is known of the selection shown.
    saveTicketsCache();
    loadCachedTickets();
}

QString MainForm::ticketsCacheKey() const
{
    return ticketsCacheKey(m_currentProjectId);
}

QString MainForm::ticketsCacheKey(int projectId) const
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(m_currentCompanyId)
        .arg(projectId)
        .arg(ui->ticketFilter->currentIndex())
        .arg(ui->assigneeFilter->currentIndex());
}

void MainForm::loadCaches()
{
    qInfo() << "MainForm: loading cached data";
    loadSessionCache();
    loadCompaniesCache();
    restoreFilterSelection();
    loadProjectsCache();
    loadCachedTickets();
    m_taskManager.fromVariant(cache()->getData(TasksType, QString()));
}

void MainForm::saveAllCaches()
{
    if (!cache()->isOpen())
        return;
    saveSessionCache();
    saveCompaniesCache();
    saveProjectsCache();
    saveTicketsCache();
    cache()->save(TasksType, m_taskManager.toVariant(), QString());
}

void MainForm::saveUserCache()
{
    const User *user = Globals::instance()->options()->user();
    if (user->currentCompanyUid().isEmpty())
        return;
    cache()->save(UserType, user->toVariantMap(), user->currentCompanyUid());
}

void MainForm::saveSessionCache()
{
    const Options *options = Globals::instance()->options();
    cache()->save(CompanyUidType, options->companyUid(), QString());
    cache()->save(TimezoneOffsetType, options->timezoneOffset(), QString());
    saveUserCache();
}

void MainForm::loadSessionCache()
{
    Options *options = Globals::instance()->options();
    const QString uid = cache()->getData(CompanyUidType, QString()).toString();
    if (!uid.isEmpty())
        options->setCompanyUid(uid);
    options->setTimezoneOffset(cache()->getData(TimezoneOffsetType, QString()).toInt());
    loadUserCache();
}

void MainForm::loadUserCache()
{
    const QVariant stored =
        cache()->getData(UserType, Globals::instance()->options()->companyUid());
    User scratch;
    scratch.fromVariantMap(stored);
    if (!scratch.email().isEmpty())
        Globals::instance()->options()->user()->fromVariantMap(stored);
}

void MainForm::saveCompaniesCache()
{
    cache()->save(CompaniesType, m_companies->toVariant(), QString());
}

void MainForm::loadCompaniesCache()
{
    m_companies->fromVariant(cache()->getData(CompaniesType, QString()));
    setCurrentCompanyInGui(m_companies->currentId());
}

void MainForm::saveProjectsCache()
{
    if (m_currentCompanyId == -1)
        return;
    cache()->save(ProjectsType, m_projects->toVariant(), m_projects->cacheKey());
}

void MainForm::loadProjectsCache()
{
    if (m_currentCompanyId == -1)
        return;
    const QString key = QString::number(m_currentCompanyId);
    const QVariant stored = cache()->getData(ProjectsType, key);
    // Without a list of its own the company shows none, never the last company's.
    if (stored.isValid() && stored.canConvert<QVariantMap>())
        m_projects->fromVariant(stored);
    else
        m_projects->clearAll();
    m_projects->setCacheKey(key);
    setCurrentProjectInGui(m_projects->currentId());
}

// The project ids of the current company's cached list.
QList<int> MainForm::cachedProjectIds() const
{
    const QVariant stored =
        CacheStorage::instance()->getData(ProjectsType, QString::number(m_currentCompanyId));
    QList<int> ids;
    for (const QVariant &element : stored.toMap().value(QStringLiteral("list")).toList()) {
        bool ok = false;
        const int id = element.toMap().value(QStringLiteral("id")).toInt(&ok);
        if (ok && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void MainForm::saveTicketsCache()
{
    if (m_currentCompanyId == -1 || m_searchMode != 0 || m_ticketsListKey.isEmpty())
        return;
    m_tickets->setCacheKey(m_ticketsListKey);
    cache()->save(TicketsType, m_tickets->toVariant(), m_ticketsListKey);
}

void MainForm::loadCachedTickets()
{
    loadCachedTickets(m_currentProjectId);
}

void MainForm::loadCachedTickets(int projectId)
{
    if (m_currentCompanyId == -1 || m_searchMode != 0)
        return;
    const QString key = ticketsCacheKey(projectId);
    const QVariant stored = cache()->getData(TicketsType, key);
    if (stored.isValid() && stored.canConvert<QVariantMap>())
        m_tickets->fromVariant(stored);
    else
        m_tickets->clearAll();
    m_tickets->setCacheKey(key);
    m_ticketsListKey = key;
    selectTicketByCurrentTask();
}

void MainForm::switchTicketsCache()
{
    saveTicketsCache();
    loadCachedTickets();
}

void MainForm::saveLastScreenshotCache()
{
    const QPixmap *picture = Globals::instance()->lastScreenshotPixmap();
    if (m_currentCompanyId == -1 || picture->isNull())
        return;
    cache()->save(LastScreenshotType, *picture, QString::number(m_currentCompanyId));
}

void MainForm::loadLastScreenshotCache()
{
    QPixmap *shared = Globals::instance()->lastScreenshotPixmap();
    *shared = QPixmap();
    const QVariant stored =
        cache()->getData(LastScreenshotType, QString::number(m_companies->currentId()));
    if (stored.canConvert<QPixmap>())
        *shared = stored.value<QPixmap>();
    updateScreenshotLabel();
}

void MainForm::saveFilterSelection()
{
    if (m_currentCompanyId == -1)
        return;
    const QString key = QString::number(m_currentCompanyId);
    cache()->save(TicketFilterType, ui->ticketFilter->currentIndex(), key);
    cache()->save(AssigneeFilterType, ui->assigneeFilter->currentIndex(), key);
}

void MainForm::restoreFilterSelection()
{
    const QString key = QString::number(m_currentCompanyId);
    ui->ticketFilter->setCurrentIndex(
        storedIndex(cache()->getData(TicketFilterType, key), 3, openTicketsIndex));
    ui->assigneeFilter->setCurrentIndex(
        storedIndex(cache()->getData(AssigneeFilterType, key), 2, allAssigneesIndex));
}
