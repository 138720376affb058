#pragma once

#include "api/getapi.h"

#include <QJsonObject>
#include <QList>

class Company;
class QJsonArray;
class User;

// The initial data of a signed-in user (GET "%1/auth/init"): the user with the
// preferences and rights kept on the service, the client settings, the companies
// and the hidden projects. parseAppInit also applies the "app_init" object of a
// sign-in reply.
class AppInitAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit AppInitAPI(QObject *parent = nullptr);

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

    void parseAppInit(const QJsonObject &appInit);

    bool hasNewCompany() const { return m_hasNewCompany; }
    // The user's current company as the last parse found it.
    Company *company() const { return m_company; }

    // The company ids of a reply that were not known before: one occurrence of
    // each known id and one of -1 are taken out. Empty when nothing was known or
    // the reply lists fewer companies than were known.
    static QList<int> newCompanyIds(const QList<int> &knownIds, const QList<int> &replyIds);
    // Adds an entry (its earlier list, or an empty one) for each new company to
    // the "CompanyProjects" map in the settings group of the user's address.
    static void rememberNewCompanies(const QString &email, const QList<int> &companyIds);

signals:
    // The user's own data are applied; the client settings are not yet.
    void beforeReturningFinished();

private:
    void applyCompanies(const QJsonArray &companies, const User &user);

    Company *m_company = nullptr;
    bool m_hasNewCompany = false;
};
