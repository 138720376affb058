#include "fakeimagesource.h"

#include "app/variantpacking.h"
#include "model/user.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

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
    void avatarLoading_data();
    void avatarLoading();
    void avatarOfGoneUserIsDropped();
    void lateAvatarOfOldAddressIsDropped();
    void restoredAvatar_data();
    void restoredAvatar();
    void storedFormThroughPacking();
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

// The avatar of fromJson: an empty address, a cached one and one still to arrive.
void TestUser::avatarLoading_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<bool>("nullAtOnce");
    QTest::addColumn<int>("signalsAtOnce");
    QTest::addColumn<int>("signalsOnArrival");

    QTest::newRow("empty, new user") << QString() << false << true << 0 << 0;
    QTest::newRow("empty, loaded user") << QString() << true << true << 1 << 0;
    QTest::newRow("cached") << QString("https://img/cached.png") << true << false << 0 << 0;
    QTest::newRow("to download, new user")
        << QString("https://img/a.png") << false << true << 0 << 1;
    QTest::newRow("to download, loaded user")
        << QString("https://img/a.png") << true << true << 0 << 1;
}

void TestUser::avatarLoading()
{
    QFETCH(QString, url);
    QFETCH(bool, loadedBefore);
    FakeImageSource images;
    const QPixmap cached = solidPixmap(Qt::green);
    images.cachePixmap("https://img/cached.png", cached);
    User u;
    if (loadedBefore)
        u.fromJson(json(R"({"id":1})"));
    QSignalSpy spy(&u, &User::updated);

    u.fromJson(QJsonObject{{"id", 1}, {"avatar_url", url}});
    QTEST(u.avatar().isNull(), "nullAtOnce");
    QTEST(spy.count(), "signalsAtOnce");
    if (url.contains("cached"))
        QCOMPARE(u.avatar().toImage(), cached.toImage());

    const QPixmap arrived = solidPixmap(Qt::red);
    images.deliver("https://img/a.png", arrived);
    QFETCH(int, signalsAtOnce);
    QFETCH(int, signalsOnArrival);
    QCOMPARE(spy.count(), signalsAtOnce + signalsOnArrival);
    if (signalsOnArrival)
        QCOMPARE(u.avatar().toImage(), arrived.toImage());
}

void TestUser::avatarOfGoneUserIsDropped()
{
    FakeImageSource images;
    auto *u = new User;
    u->fromJson(QJsonObject{{"avatar_url", "https://img/a.png"}});
    delete u;
    // Even a cache that still calls the gone context must not reach the user.
    images.deliver("https://img/a.png", solidPixmap(Qt::red), false);
    QVERIFY(images.pending.isEmpty());
}

void TestUser::lateAvatarOfOldAddressIsDropped()
{
    FakeImageSource images;
    const QPixmap newer = solidPixmap(Qt::blue);
    images.cachePixmap("https://img/new.png", newer);
    User u;
    u.fromJson(QJsonObject{{"avatar_url", "https://img/old.png"}});
    u.fromJson(QJsonObject{{"avatar_url", "https://img/new.png"}});
    QSignalSpy spy(&u, &User::updated);
    images.deliver("https://img/old.png", solidPixmap(Qt::red));
    QCOMPARE(u.avatar().toImage(), newer.toImage());
    QCOMPARE(spy.count(), 0);
}

// fromVariantMap: a stored picture with its address is announced once and cached;
// without a stored picture the address is looked up or fetched again.
void TestUser::restoredAvatar_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("storedPicture");
    QTest::addColumn<int>("signalsAtOnce");
    QTest::addColumn<bool>("nullAtOnce");
    QTest::addColumn<int>("signalsOnArrival");

    QTest::newRow("picture and address") << QString("https://img/a.png") << true << 1 << false << 0;
    QTest::newRow("picture, no address") << QString() << true << 0 << true << 0;
    QTest::newRow("address only") << QString("https://img/a.png") << false << 0 << true << 1;
    QTest::newRow("neither") << QString() << false << 0 << true << 0;
}

void TestUser::restoredAvatar()
{
    QFETCH(QString, url);
    QFETCH(bool, storedPicture);
    FakeImageSource images;
    const QPixmap stored = solidPixmap(Qt::yellow);
    QVariantMap form{{"id", 4}, {"avatarUrl", url}};
    if (storedPicture)
        form.insert("avatarPixamp", stored);
    User u;
    QSignalSpy spy(&u, &User::updated);
    u.fromVariantMap(form);
    QTEST(spy.count(), "signalsAtOnce");
    QTEST(u.avatar().isNull(), "nullAtOnce");
    QVERIFY(u.isLoaded());
    if (!url.isEmpty() && storedPicture) {
        QCOMPARE(images.cache.value(url).toImage(), stored.toImage());
        QVERIFY(images.pending.isEmpty());
    }

    const QPixmap arrived = solidPixmap(Qt::red);
    images.deliver("https://img/a.png", arrived);
    QFETCH(int, signalsAtOnce);
    QFETCH(int, signalsOnArrival);
    QCOMPARE(spy.count(), signalsAtOnce + signalsOnArrival);
    if (signalsOnArrival)
        QCOMPARE(u.avatar().toImage(), arrived.toImage());
}

// The form the per-user cache keeps: packed to bytes and back, picture included.
void TestUser::storedFormThroughPacking()
{
    FakeImageSource images;
    const QPixmap picture = solidPixmap(Qt::magenta, 8);
    images.cachePixmap("https://img/a.png", picture);
    User a;
    UserSettings settings;
    settings.fromJson(QJsonObject{{"lang", "de-DE"}, {"mute_until_period", 60}});
    a.setSettings(settings);
    AuthItems rights;
    rights.fromJson(QJsonObject{{"owner", true}});
    a.setAuthItems(rights);
    a.fromJson(json(R"({"id":9,"id_company":2,"role":"owner","name":"Bo","email":"b@x.io",
        "avatar_url":"https://img/a.png","is_online":1,"is_timer_online":1,
        "dta_activity":"2024-03-05 17:20:00"})"));
    QVERIFY(!a.avatar().isNull());

    const QVariant packed = packVariant(a.toVariantMap(), 1234);
    QVERIFY(packed.toByteArray().size() > 0);
    images.cache.clear(); // the restored picture must come from the form itself
    User b;
    b.fromVariantMap(unpackVariant(packed, 1234));
    QCOMPARE(comparableForm(b.toVariantMap()), comparableForm(a.toVariantMap()));
    QCOMPARE(b.avatar().toImage(), picture.toImage());
    QCOMPARE(b.settings().lang(), QString("de-DE"));
    QVERIFY(b.authItems().isOwner());
    QVERIFY(b.isOwner());
    QCOMPARE(b.dtaActivity(), QDateTime(QDate(2024, 3, 5), QTime(17, 20), Qt::UTC));
}

TAVO_TEST_MAIN(TestUser)
#include "tst_user.moc"
