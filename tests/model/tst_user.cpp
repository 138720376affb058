#include "model/user.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

class TestUser : public QObject
{
    Q_OBJECT
private slots:
    void newUser();
    void jsonFields_data();
    void jsonFields();
    void onlineFlag_data();
    void onlineFlag();
    void emptyObjectSignsOut();
    void updatedOnlyWhenLoaded();
    void variantRoundTrip();
    void variantEdges();
    void clearIdentityKeeps();
};

static QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

void TestUser::newUser()
{
    User u;
    QCOMPARE(u.id(), -1);
    QCOMPARE(u.idCompany(), -1);
    QCOMPARE(u.idIssueWorking(), -1);
    QCOMPARE(u.timezoneOffset(), 0);
    QCOMPARE(u.issueWorking(), 0);
    QVERIFY(!u.isOnline());
    QVERIFY(!u.isTimerWorking());
    QVERIFY(!u.isOwner());
    QVERIFY(!u.isLoaded());
}

void TestUser::jsonFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("idCompany");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QDateTime>("activity");

    const QDateTime at(QDate(2024, 3, 5), QTime(17, 20), Qt::UTC);
    QTest::newRow("full") << QByteArray(R"({"id":7,"id_company":12,"role":"owner",
        "dta_activity":"2024-03-05 17:20:00"})")
                          << 7 << 12 << true << at;
    QTest::newRow("whole double") << QByteArray(R"({"id":7.0,"id_company":12.5})") << 7 << -1
                                  << false << QDateTime();
    QTest::newRow("text digits") << QByteArray(R"({"id_company":"12","role":"Owner"})") << -1 << -1
                                 << false << QDateTime();
    QTest::newRow("iso date") << QByteArray(R"({"dta_activity":"2024-03-05T17:20:00"})") << -1 << -1
                              << false << QDateTime();
    QTest::newRow("bool id") << QByteArray(R"({"id":true})") << -1 << -1 << false << QDateTime();
}

void TestUser::jsonFields()
{
    QFETCH(QByteArray, text);
    User u;
    u.fromJson(QJsonDocument::fromJson(text).object());
    QTEST(u.id(), "id");
    QTEST(u.idCompany(), "idCompany");
    QTEST(u.isOwner(), "owner");
    QFETCH(QDateTime, activity);
    QCOMPARE(u.dtaActivity(), activity);
    if (activity.isValid())
        QCOMPARE(u.dtaActivity().timeSpec(), Qt::UTC);
    else
        QVERIFY(u.dtaActivity().isNull());
}

void TestUser::onlineFlag_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("online");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("true") << QByteArray("true") << false;
    QTest::newRow("text 1") << QByteArray("\"1\"") << false;
    QTest::newRow("2") << QByteArray("2") << false;
}

void TestUser::onlineFlag()
{
    QFETCH(QByteArray, value);
    User u;
    u.fromJson(
        QJsonDocument::fromJson("{\"is_online\":" + value + ",\"is_timer_online\":" + value + "}")
            .object());
    QTEST(u.isOnline(), "online");
    QTEST(u.isTimerWorking(), "online");
}

void TestUser::emptyObjectSignsOut()
{
    User u;
    u.fromJson(json(R"({"id":3,"id_company":4,"id_issue_working":5,"name":"Ann",
        "email":"a@b.c","is_online":1,"timezone_offset":60,"issue_working":2,
        "dta_timer_activity":"2024-01-01 00:00:00"})"));
    QCOMPARE(u.email(), QStringLiteral("a@b.c"));
    u.fromJson(QJsonObject());
    QCOMPARE(u.id(), -1);
    QCOMPARE(u.idCompany(), -1);
    QCOMPARE(u.idIssueWorking(), -1);
    QVERIFY(u.name().isEmpty());
    QVERIFY(u.email().isEmpty());
    QVERIFY(!u.isOnline());
    QCOMPARE(u.timezoneOffset(), 0);
    QCOMPARE(u.issueWorking(), 0);
    QVERIFY(u.dtaTimerActivity().isNull());
}

void TestUser::updatedOnlyWhenLoaded()
{
    User u;
    QSignalSpy spy(&u, &User::updated);
    u.fromJson(json(R"({"id":1,"avatar_url":""})"));
    QCOMPARE(spy.count(), 0);
    u.fromJson(json(R"({"id":1,"avatar_url":""})"));
    QCOMPARE(spy.count(), 1);
}

void TestUser::variantRoundTrip()
{
    User a;
    a.fromJson(json(R"({"id":9,"id_company":2,"role":"coder","name":"Bo","email":"b@x.io",
        "email_signature":"sig","settings_md5":"abc","is_online":1,"is_timer_online":1,
        "id_issue_working":44,"issue_working":3,"timezone_offset":-120,
        "dta_activity":"2024-03-05 17:20:00","dta_timer_activity":"2024-03-06 01:02:03"})"));
    User b;
    b.setCurrentCompanyUid(QStringLiteral("own"));
    b.fromVariantMap(a.toVariantMap());
    QCOMPARE(b.toVariantMap(), a.toVariantMap());
    QCOMPARE(b.currentCompanyUid(), QStringLiteral("own"));
    QVERIFY(b.isLoaded());
    const QVariantMap m = a.toVariantMap().toMap();
    QCOMPARE(m.value("timeZone").toInt(), -120);
    QVERIFY(m.value("dtaActivity").toDateTime().timeSpec() == Qt::UTC);
}

void TestUser::variantEdges()
{
    User u;
    u.setId(5);
    QSignalSpy spy(&u, &User::updated);
    u.fromVariantMap(QVariant());
    QCOMPARE(u.id(), 5);
    QVERIFY(!u.isLoaded());
    u.fromVariantMap(QVariantMap{{"name", "X"}});
    QCOMPARE(u.id(), 0); // not the JSON default
    QCOMPARE(u.name(), QStringLiteral("X"));
    QCOMPARE(spy.count(), 0);
}

void TestUser::clearIdentityKeeps()
{
    User u;
    u.fromJson(json(R"({"id":3,"id_company":4,"name":"Ann","avatar_url":"https://x/a.png",
        "is_online":1,"is_timer_online":1,"role":"owner","email":"a@b.c",
        "dta_activity":"2024-03-05 17:20:00"})"));
    u.clearIdentity();
    QCOMPARE(u.id(), 3);
    QCOMPARE(u.name(), QStringLiteral("Ann"));
    QCOMPARE(u.avatarUrl(), QStringLiteral("https://x/a.png"));
    QVERIFY(u.isOnline());
    QVERIFY(u.dtaActivity().isValid());
    QCOMPARE(u.idCompany(), -1);
    QVERIFY(!u.isTimerWorking());
    QVERIFY(u.role().isEmpty());
    QVERIFY(u.email().isEmpty());
}

QTEST_GUILESS_MAIN(TestUser)
#include "tst_user.moc"
