#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/enqueueapirequest.h"
#include "app/globals.h"
#include "model/company.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// The app-init data applied to the signed-in user and the shared collections,
// against the stand-in service's full reply.
class TestAppInit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fullReplyFillsCollectionsUserAndRights();
    void rightsSetDuringParseAreKept();
    void noNewCompanyOnFreshInstallOrFewerCompanies();
    void ownCompanyKeptWhenReplyLacksIt();
    void collectionLookups();

private:
    static Globals *globals() { return Globals::instance(); }
    static User *user() { return Globals::instance()->options()->user(); }
    // What the cache of the last run restores: companies 1 and 2.
    static void restoreLastRunCompanies();
    bool fetchFull(AppInitAPI &api);

    TestHome m_home;
    StandInService m_service;
};

void TestAppInit::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestAppInit::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    globals()->companies()->setFromJson(QJsonArray());
    globals()->companies()->setCurrentId(-1);
    QSettings().clear();
}

void TestAppInit::cleanupTestCase()
{
    m_service.stop();
}

void TestAppInit::restoreLastRunCompanies()
{
    Company one, two;
    one.fromJson(QJsonObject{{"id", 1}, {"name", "Own Company"}});
    two.fromJson(QJsonObject{{"id", 2}, {"name", "Company 2"}});
    globals()->companies()->fromVariant(QVariantMap{
        {"currentId", 2}, {"list", QVariantList{one.toVariantMap(), two.toVariantMap()}}});
}

bool TestAppInit::fetchFull(AppInitAPI &api)
{
    if (!m_service.script("GET", "/auth/init", Reply::withPreset("appInitFull")))
        return false;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    return finished.wait();
}

void TestAppInit::fullReplyFillsCollectionsUserAndRights()
{
    restoreLastRunCompanies();
    QSettings().setValue("user1@example.test/CompanyProjects",
                         QVariantMap{{"1", QVariantList{5, 6}}});
    AppInitAPI api;
    EntityCollection *companies = globals()->companies();
    QStringList order;
    QObject scope; // ends the connections to the shared collection with this test
    connect(companies, &EntityCollection::beforeAllUpdated, &scope, [&] { order << "before"; });
    connect(companies, &EntityCollection::allUpdated, &scope, [&] { order << "all"; });
    connect(&api, &AppInitAPI::beforeReturningFinished, this, [&] { order << "user ready"; });

    QVERIFY(fetchFull(api));
    QCOMPARE(order, QStringList({"user ready", "before", "all"}));

    // The user, the preferences and the rights.
    QCOMPARE(user()->id(), 1);
    QCOMPARE(user()->idCompany(), 2);
    const UserSettings s = user()->settings();
    QVERIFY(s.isHideInactiveUsers());
    QVERIFY(!s.isHideInactiveProjects());
    QCOMPARE(s.submitKey(), QString("Ctrl+Enter"));
    QCOMPARE(s.emailSignature(), QString("Regards, U1"));
    QCOMPARE(s.lang(), QString("de-DE"));
    QCOMPARE(s.issuesThumb(), QString("small"));
    QVERIFY(s.isTasksWithEventOnTop());
    QVERIFY(s.isPreviewInNotification());
    QVERIFY(!s.isSoundOnNotification());
    QVERIFY(s.isShowHiddenChats());
    QCOMPARE(s.muteUntilPeriod(), 3600);
    QVERIFY(user()->authItems().isOwner());
    QVERIFY(!user()->authItems().isCoder());

    // The companies, the request's own company and the hidden projects.
    QCOMPARE(companies->count(), 3);
    const Company *first = globals()->companyById(1);
    QVERIFY(first);
    QVERIFY(first->isMy());
    QCOMPARE(first->screensQuality(), 1080);
    QCOMPARE(globals()->companyById(3)->screensQuality(), 900);
    QCOMPARE(globals()->currentCompany(), globals()->companyById(2));
    QCOMPARE(api.company()->id(), 2);
    QCOMPARE(api.company()->idUser(), 7);
    QCOMPARE(api.company()->uid(), QString("company-uid-2"));
    QCOMPARE(api.company()->timezoneOffset(), 60);
    QCOMPARE(api.company()->screensInterval(), 300);
    QCOMPARE(api.company()->screensQuality(), 480);
    QCOMPARE(globals()->hiddenProjects(), QVector<int>({11, 12}));

    // Company 3 is new: it becomes current and gets its project entry.
    QVERIFY(api.hasNewCompany());
    QCOMPARE(companies->currentId(), 3);
    const QVariantMap projects = QSettings().value("user1@example.test/CompanyProjects").toMap();
    QCOMPARE(projects.value("1"), QVariant(QVariantList{5, 6}));
    QCOMPARE(projects.value("3"), QVariant(QVariantList()));
    QCOMPARE(projects.size(), 2);

    // The next app-init knows all three: nothing is new any more.
    QVERIFY(fetchFull(api));
    QVERIFY(!api.hasNewCompany());
    QCOMPARE(companies->count(), 3);
}

void TestAppInit::rightsSetDuringParseAreKept()
{
    AppInitAPI api;
    connect(&api, &AppInitAPI::beforeReturningFinished, this, [] {
        AuthItems changed;
        changed.fromJson(QJsonObject{{"coder", true}});
        user()->setAuthItems(changed);
        user()->fromJson(QJsonObject{{"id", 1000}});
    });
    api.parseAppInit(QJsonObject{{"user", QJsonObject{{"id", 12}, {"id_company", 4}}},
                                 {"auth_items", QJsonObject{{"owner", true}}}});
    QCOMPARE(user()->id(), 12);
    QVERIFY(!user()->authItems().isOwner());
    QVERIFY(user()->authItems().isCoder());
}

void TestAppInit::noNewCompanyOnFreshInstallOrFewerCompanies()
{
    AppInitAPI api;
    QVERIFY(fetchFull(api)); // empty collection: a fresh install
    QVERIFY(!api.hasNewCompany());
    QCOMPARE(globals()->companies()->currentId(), -1);
    QVERIFY(!QSettings().contains("user1@example.test/CompanyProjects"));

    api.parseAppInit(
        QJsonObject{{"user", QJsonObject{{"id", 1}, {"email", "a@b.c"}}},
                    {"companies", QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}}}});
    QVERIFY(!api.hasNewCompany());
    QCOMPARE(globals()->companies()->count(), 2);
    QVERIFY(QSettings().allKeys().isEmpty());

    // Without "companies" the collection is emptied.
    api.parseAppInit(QJsonObject());
    QCOMPARE(globals()->companies()->count(), 0);
    QVERIFY(!api.hasNewCompany());
}

void TestAppInit::ownCompanyKeptWhenReplyLacksIt()
{
    AppInitAPI api;
    api.parseAppInit(
        QJsonObject{{"user", QJsonObject{{"id", 1}, {"id_company", 5}}},
                    {"companies", QJsonArray{QJsonObject{{"id", 5}, {"uid", "five"}}}}});
    QCOMPARE(api.company()->uid(), QString("five"));
    api.parseAppInit(QJsonObject{{"user", QJsonObject{{"id", 1}, {"id_company", 6}}},
                                 {"companies", QJsonArray{QJsonObject{{"id", 5}, {"uid", "x"}}}}});
    QCOMPARE(api.company()->uid(), QString("five"));
    QVERIFY(!globals()->currentCompany());
}

void TestAppInit::collectionLookups()
{
    EntityCollectionWithAll *projects = globals()->projects();
    QCOMPARE(globals()->projects(), projects);
    QCOMPARE(projects->count(), 0);
    QVERIFY(!globals()->projectById(-1));
    projects->setFromJson(QJsonArray{QJsonObject{{"id", 4}, {"name", "Alpha"}}});
    QVERIFY(globals()->projectById(-1));
    QCOMPARE(globals()->projectById(-1), globals()->projectAt(0));
    QCOMPARE(globals()->projectById(4)->name(), QString("Alpha"));
    QVERIFY(!globals()->projectById(5));

    globals()->tickets()->setFromJson(QJsonArray{QJsonObject{{"id", 8}, {"number", 3}}});
    QCOMPARE(globals()->ticketById(8)->number(), 3);
    QCOMPARE(globals()->ticketAt(0), globals()->ticketById(8));
    QVERIFY(!globals()->ticketAt(1));

    user()->fromJson(QJsonObject{{"id", 1}, {"id_company", 9}});
    QVERIFY(!globals()->currentCompany());
    globals()->companies()->setFromJson(QJsonArray{QJsonObject{{"id", 9}}});
    QCOMPARE(globals()->currentCompany(), globals()->companyById(9));
}

TAVO_TEST_MAIN(TestAppInit)
#include "tst_appinit.moc"
