#include "model/userscache.h"

#include "api/enqueueapirequest.h"
#include "api/usersbyprojectapi.h"
#include "app/globals.h"
#include "model/jsonread.h"
#include "model/user.h"
#include "settings/options.h"

#include <QJsonArray>
#include <QJsonObject>

#include <climits>

namespace {
// No project list asked for: the next request of any project id is sent.
constexpr int noProject = INT_MIN;
} // namespace

UsersCache::UsersCache(QObject *parent) : QObject(parent) {}

User *UsersCache::user(int id)
{
    if (id == -1)
        return nullptr;
    if (User *u = m_users.value(id))
        return u;
    addUser(id);
    return nullptr;
}

User *UsersCache::makeUser(int id)
{
    auto *u = new User(this);
    u->setId(id);
    connect(u, &User::updated, this, [this, u] { emit cacheChanged(u->id()); });
    m_users.insert(id, u);
    return u;
}

void UsersCache::addUser(int id)
{
    if (id == -1)
        return;
    if (isLoading()) {
        m_pendingIds.append(id);
        return;
    }
    User *u = m_users.value(id);
    if (!u)
        u = makeUser(id);
    if (m_knownUserIds.contains(id))
        u->requestUpdate();
    else
        u->requestForeignUser();
}

void UsersCache::reloadUsers(int companyId)
{
    resetForeignUsers(companyId);
    if (!m_companyUsersRequest) {
        m_companyUsersRequest = new UsersByProjectAPI(this);
        connect(m_companyUsersRequest, &BaseAPI::finished, this, &UsersCache::onUsersReceived);
        // A failure ends the reload too; an unanswered reload would hold every later id back.
        connect(m_companyUsersRequest, &BaseAPI::error, this, &UsersCache::onUsersFailed);
        connect(m_companyUsersRequest, &BaseAPI::authenticationError, this,
                &UsersCache::onUsersFailed);
    }
    // The list is on its way for this company already (in flight, or waiting to be
    // sent for the company then chosen): that reply serves this reload too.
    if (m_companyUsersRequest->queuedCalls() > 0 ||
        m_companyUsersRequest->isBusyForCurrentCompany())
        return;
    ++m_reloadsRunning;
    m_answeredCompanyUid.clear();
    enqueueApiRequest(m_companyUsersRequest, -1);
}

void UsersCache::resetForeignUsers(int companyId)
{
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
        User *u = it.value();
        if (u->idCompany() == companyId)
            continue;
        m_knownUserIds.append(u->id());
        u->clearIdentity();
    }
}

void UsersCache::onUsersReceived()
{
    // The list of a company left since ends its reload but brings nobody: the company
    // now chosen has a reload of its own.
    if (m_companyUsersRequest->sentCompanyUid() != Globals::instance()->options()->companyUid()) {
        reloadEnded();
        return;
    }
    const QJsonArray list = m_companyUsersRequest->users();
    for (const QJsonValue &value : list) {
        const QJsonObject obj = value.toObject();
        const int id = JsonRead::intAt(obj, QLatin1String("id"), -1);
        if (id == -1)
            continue; // nothing could ever ask for it
        User *u = m_users.value(id);
        if (!u)
            u = makeUser(id);
        u->fromJson(obj);
        if (!m_knownUserIds.contains(id))
            m_knownUserIds.append(id);
    }
    m_answeredCompanyUid = m_companyUsersRequest->sentCompanyUid();
    reloadEnded();
}

void UsersCache::onUsersFailed()
{
    reloadEnded();
}

// Only the reply of the last reload running ends the loading; the ids asked for
// meanwhile are then loaded one by one unless the reply brought them.
void UsersCache::reloadEnded()
{
    if (m_reloadsRunning > 0)
        --m_reloadsRunning;
    if (isLoading())
        return;
    while (!m_pendingIds.isEmpty() && !isLoading()) {
        const int id = m_pendingIds.takeFirst();
        if (!m_users.contains(id))
            addUser(id);
    }
}

bool UsersCache::requestProjectUsers(int projectId)
{
    if (!m_projectUsersRequest) {
        m_projectUsersRequest = new UsersByProjectAPI(this);
        connect(m_projectUsersRequest, &BaseAPI::finished, this,
                &UsersCache::onProjectUsersReceived);
        connect(m_projectUsersRequest, &BaseAPI::error, this, &UsersCache::onProjectUsersFailed);
        connect(m_projectUsersRequest, &BaseAPI::authenticationError, this,
                [this] { onProjectUsersFailed(m_projectUsersRequest); });
    }
    if (projectId == m_askedProjectId)
        return true;
    m_askedProjectId = projectId;
    enqueueApiRequest(m_projectUsersRequest, projectId);
    return false;
}

void UsersCache::onProjectUsersReceived()
{
    // The list of a project asked for before the latest one is of no use any more.
    if (m_projectUsersRequest->projectId() != m_askedProjectId)
        return;
    m_projectUserIds.clear();
    m_longestProjectUserName = tr("Watchers");
    const QJsonArray list = m_projectUsersRequest->users();
    for (const QJsonValue &value : list) {
        const QJsonObject obj = value.toObject();
        const int id = JsonRead::intAt(obj, QLatin1String("id"), -1);
        if (id == -1 || !JsonRead::boolAt(obj, QLatin1String("is_active")))
            continue;
        m_projectUserIds.append(id);
        const QString name = JsonRead::stringAt(obj, QLatin1String("name"));
        if (name.size() >= m_longestProjectUserName.size())
            m_longestProjectUserName = name;
    }
    emit userByProjectChanged();
}

// The project stays unloaded, so that asking for it again sends again.
void UsersCache::onProjectUsersFailed(BaseAPI *api)
{
    if (static_cast<UsersByProjectAPI *>(api)->projectId() == m_askedProjectId)
        m_askedProjectId = noProject;
}
