#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class BaseAPI;
class User;
class UsersByProjectAPI;

// The application-wide users by id, one User object per member that a window
// asked about, and the active users of one project.
class UsersCache : public QObject
{
    Q_OBJECT
public:
    explicit UsersCache(QObject *parent = nullptr);

    bool contains(int id) const { return m_users.contains(id); }
    // The cached user; an unknown id is loaded and null is returned this time.
    User *user(int id);
    // Makes sure the id has a user and loads it from the service.
    void addUser(int id);
    // Reloads every user of the company; users of other companies lose their
    // company-bound data until they are loaded again.
    void reloadUsers(int companyId);
    // Asks for the active users of a project; true when nothing had to be sent.
    bool requestProjectUsers(int projectId);

    QList<int> projectUserIds() const { return m_projectUserIds; }
    QString longestProjectUserName() const { return m_longestProjectUserName; }
    bool isLoading() const { return m_reloadsRunning > 0; }
    // The company (uid) whose list the latest reload brought; empty while a reload runs
    // and after a failed one.
    QString answeredCompanyUid() const { return m_answeredCompanyUid; }
    QList<int> pendingIds() const { return m_pendingIds; }
    QList<int> knownUserIds() const { return m_knownUserIds; }

signals:
    void cacheChanged(int id);
    void userByProjectChanged();

private:
    User *makeUser(int id);
    void resetForeignUsers(int companyId);
    void onUsersReceived();
    void onUsersFailed();
    void reloadEnded();
    void onProjectUsersReceived();
    void onProjectUsersFailed(BaseAPI *api);

    UsersByProjectAPI *m_companyUsersRequest = nullptr;
    QMap<int, User *> m_users;
    int m_reloadsRunning = 0; // "loading" while a reload's reply is still to come
    QString m_answeredCompanyUid;
    QList<int> m_pendingIds;
    QList<int> m_knownUserIds;
    UsersByProjectAPI *m_projectUsersRequest = nullptr;
    int m_askedProjectId = -1;
    QList<int> m_projectUserIds;
    QString m_longestProjectUserName;
};
