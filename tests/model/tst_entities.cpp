#include "fakeimagesource.h"
#include "ticketsample.h"

#include "app/variantpacking.h"
#include "model/authitems.h"
#include "model/company.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "model/usersettings.h"

#include <QJsonDocument>
#include <QtTest>
#include "testmain.h"

#include <functional>
#include <memory>

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The value as the per-user cache keeps it: packed into bytes and read back.
QVariant throughPacking(const QVariant &v)
{
    return unpackVariant(packVariant(v, 977), 977);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

class TestEntities : public QObject
{
    Q_OBJECT
private slots:
    void integerFieldsOfEveryEntity_data();
    void integerFieldsOfEveryEntity();

    void companyScreensQuality_data();
    void companyScreensQuality();
    void companyFieldsAndClear();
    void companyStoredForm();

    void projectDefaultsAndJson();
    void projectLogoOnlyWhileConnected();
    void lateLogoOfEarlierAddressIsIgnored_data();
    void lateLogoOfEarlierAddressIsIgnored();
    void projectStoredFormCachesLogo();

    void ticketNewAndJson();
    void ticketThumbAndWatchers();
    void ticketReusedReadsLikeNew_data();
    void ticketReusedReadsLikeNew();
    void ticketClearKeepsDueDate();
    void ticketStoredFormAndCopy();
    void ticketStoredFormEdges();
    void ticketSetters();

    void timerJsonAndStoredForm();
    void timerNoteHash();

    void userSettings();
    void userSettingsStoredForm();
    void authItems();
};

// One integer field of each entity, through its JSON key: only a whole number in
// the int range counts; anything else gives the field's default.
void TestEntities::integerFieldsOfEveryEntity_data()
{
    using Reader = std::function<int(const QJsonObject &)>;
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<void *>("reader");

    static const Reader company = [](const QJsonObject &o) {
        Company c;
        c.fromJson(o);
        return c.timezoneOffset();
    };
    static const Reader project = [](const QJsonObject &o) {
        Project p;
        p.fromJson(o);
        return p.position();
    };
    static const Reader ticketProject = [](const QJsonObject &o) {
        Ticket t;
        t.fromJson(o);
        return t.idProject();
    };
    static const Reader ticketNumber = [](const QJsonObject &o) {
        Ticket t;
        t.fromJson(o);
        return t.number();
    };
    static const Reader timer = [](const QJsonObject &o) {
        Timer t;
        t.fromJson(o);
        return t.spentSec();
    };
    static const Reader settings = [](const QJsonObject &o) {
        UserSettings s;
        s.fromJson(o);
        return s.muteUntilPeriod();
    };
    const struct
    {
        const char *name;
        const char *key;
        int def;
        const Reader *reader;
    } fields[] = {{"company timezone_offset", "timezone_offset", 0, &company},
                  {"project position", "position", -1, &project},
                  {"ticket id_project", "id_project", -1, &ticketProject},
                  {"ticket number", "number", 0, &ticketNumber},
                  {"timer spent_sec", "spent_sec", 0, &timer},
                  {"settings mute_until_period", "mute_until_period", 0, &settings}};
    for (const auto &f : fields)
        QTest::newRow(f.name) << QString(f.key) << f.def << (void *)f.reader;
}

void TestEntities::integerFieldsOfEveryEntity()
{
    QFETCH(QString, key);
    QFETCH(int, defaultValue);
    QFETCH(void *, reader);
    const auto &read = *static_cast<const std::function<int(const QJsonObject &)> *>(reader);
    const auto with = [&](const char *value) {
        return read(json(qPrintable(QString("{\"%1\": %2}").arg(key, value))));
    };
    QCOMPARE(with("12"), 12);
    QCOMPARE(with("12.0"), 12);
    QCOMPARE(with("-3"), -3);
    QCOMPARE(with("2147483647"), 2147483647);
    QCOMPARE(with("\"12\""), defaultValue);
    QCOMPARE(with("2147483648"), defaultValue);
    QCOMPARE(with("12.5"), defaultValue);
    QCOMPARE(with("true"), defaultValue);
    QCOMPARE(with("null"), defaultValue);
    QCOMPARE(read(QJsonObject()), defaultValue);
}

void TestEntities::companyScreensQuality_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << QByteArray() << 720;
    QTest::newRow("fullhd") << QByteArray("\"fullhd\"") << 1080;
    QTest::newRow("hd") << QByteArray("\"hd\"") << 720;
    QTest::newRow("sd") << QByteArray("\"sd\"") << 480;
    QTest::newRow("capitals") << QByteArray("\"FULLHD\"") << 720;
    QTest::newRow("other text") << QByteArray("\"4k\"") << 720;
    QTest::newRow("number") << QByteArray("900") << 900;
    QTest::newRow("fraction") << QByteArray("900.5") << 720;
    QTest::newRow("true") << QByteArray("true") << 720;
    QTest::newRow("null") << QByteArray("null") << 720;
}

void TestEntities::companyScreensQuality()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    Company c;
    c.fromJson(value.isEmpty() ? QJsonObject() : json("{\"screens_quality\": " + value + "}"));
    QCOMPARE(c.screensQuality(), expected);
}

void TestEntities::companyFieldsAndClear()
{
    Company fresh;
    QCOMPARE(fresh.id(), -1);
    QCOMPARE(fresh.idUser(), -1);
    QCOMPARE(fresh.screensQuality(), 0);

    Company c;
    c.fromJson(json(R"({"id": "5", "uid": "u", "name": "Acme", "timezone": "Europe/Berlin",
                        "timezone_offset": 60, "screens_interval": 600, "is_my": 1})"));
    QCOMPARE(c.id(), -1);
    QCOMPARE(c.idUser(), -1);
    QVERIFY(!c.isMy());
    c.fromJson(json(R"({"id": 5, "id_user": 9, "uid": "u", "name": "Acme",
                        "timezone": "Europe/Berlin", "timezone_offset": 60,
                        "screens_interval": 600, "screens_quality": "sd", "is_my": true})"));
    QCOMPARE(c.id(), 5);
    QVERIFY(c.isMy());
    c.clear();
    QCOMPARE(c.id(), -1);
    QCOMPARE(c.idUser(), -1);
    QVERIFY(c.uid().isEmpty());
    QVERIFY(!c.isMy());
    QCOMPARE(c.name(), QString("Acme"));
    QCOMPARE(c.timezone(), QString("Europe/Berlin"));
    QCOMPARE(c.timezoneOffset(), 60);
    QCOMPARE(c.screensInterval(), 600);
    QCOMPARE(c.screensQuality(), 480);
}

void TestEntities::companyStoredForm()
{
    Company c;
    c.fromJson(json(R"({"id": 5, "id_user": 9, "uid": "u-5", "name": "Acme", "timezone": "UTC",
                        "timezone_offset": -120, "screens_interval": 300,
                        "screens_quality": "fullhd", "is_my": true})"));
    const QVariantMap form = c.toVariantMap().toMap();
    QCOMPARE(form.keys(), QStringList({"id", "idUser", "is_my", "name", "screens_interval",
                                       "screens_quality", "timezone", "timezone_offset", "uid"}));
    Company back;
    back.fromVariantMap(throughPacking(c.toVariantMap()));
    QCOMPARE(back.toVariantMap(), c.toVariantMap());
    QCOMPARE(back.screensQuality(), 1080);

    back.fromVariantMap(QVariant());
    QCOMPARE(back.id(), 5);
    back.fromVariantMap(QVariantMap());
    QCOMPARE(back.id(), 0);
    QCOMPARE(back.idUser(), 0);
    QCOMPARE(back.screensQuality(), 0);
    QVERIFY(back.name().isEmpty());
}

void TestEntities::projectDefaultsAndJson()
{
    Project p;
    QCOMPARE(p.id(), -1);
    QCOMPARE(p.position(), -1);
    QCOMPARE(p.idChannel(), -1);
    p.setUnreadCount(4);
    p.fromJson(json(R"({"id": 3, "name": "Alpha", "uid": "p-3", "logo_url": "https://l/a",
                        "is_active": 1, "is_owner_watcher": true})"));
    QCOMPARE(p.position(), -1);
    QCOMPARE(p.idChannel(), -1);
    QVERIFY(!p.isActive());
    QVERIFY(p.isOwnerWatcher());
    QCOMPARE(p.unreadCount(), 4); // not read from JSON
}

void TestEntities::projectLogoOnlyWhileConnected()
{
    FakeImageSource source;
    bool connected = false;
    Project::setConnectedProbe([&connected] { return connected; });

    Project p;
    QSignalSpy updated(&p, &EntityBase::dataUpdated);
    p.fromJson(json(R"({"id": 3, "logo_url": "https://l/a"})"));
    QVERIFY(source.requested.isEmpty());
    QCOMPARE(updated.count(), 0);

    connected = true;
    p.fromJson(json(R"({"id": 3, "logo_url": ""})"));
    QCOMPARE(updated.count(), 1);
    p.fromJson(json(R"({"id": 3, "logo_url": "https://l/a"})"));
    QCOMPARE(source.requested, QStringList({"https://l/a"}));
    source.deliver("https://l/a", solidPixmap(Qt::red));
    QCOMPARE(updated.count(), 2);
    QVERIFY(!p.logo().isNull());

    // clear leaves the picture; a disconnected reload leaves it too.
    p.clear();
    QVERIFY(!p.logo().isNull());
    connected = false;
    p.fromJson(json(R"({"id": 3})"));
    QVERIFY(!p.logo().isNull());
    Project::setConnectedProbe({});
}

void TestEntities::lateLogoOfEarlierAddressIsIgnored_data()
{
    QTest::addColumn<QString>("newer"); // the address that replaced the slow one
    QTest::addColumn<bool>("newerCached");
    QTest::newRow("another address, downloaded") << "https://l/b" << false;
    QTest::newRow("another address, cached") << "https://l/b" << true;
    QTest::newRow("no address any more") << "" << false;
}

// A download of an address the entity no longer holds must not overwrite its picture.
void TestEntities::lateLogoOfEarlierAddressIsIgnored()
{
    QFETCH(QString, newer);
    QFETCH(bool, newerCached);
    FakeImageSource source;
    Project::setConnectedProbe([] { return true; });
    if (newerCached)
        source.cache.insert(newer, solidPixmap(Qt::green));
    Project p;
    p.fromJson(json(R"({"id": 3, "logo_url": "https://l/slow"})"));
    QJsonObject replaced = json(R"({"id": 3})");
    replaced.insert("logo_url", newer);
    p.fromJson(replaced);
    if (!newer.isEmpty() && !newerCached)
        source.deliver(newer, solidPixmap(Qt::green));
    const QImage expected = newer.isEmpty() ? QImage() : solidPixmap(Qt::green).toImage();
    QCOMPARE(p.logo().toImage(), expected);

    source.deliver("https://l/slow", solidPixmap(Qt::red));
    QCOMPARE(p.logo().toImage(), expected);
    Project::setConnectedProbe({});
}

void TestEntities::projectStoredFormCachesLogo()
{
    FakeImageSource source;
    Project::setConnectedProbe([] { return true; });
    Project p;
    p.fromJson(json(R"({"id": 3, "name": "Alpha", "uid": "p-3", "logo_url": "https://l/a",
                        "position": 2, "is_active": true, "id_channel": 12})"));
    source.deliver("https://l/a", solidPixmap(Qt::blue));
    p.setUnreadCount(6);
    const QVariant packed = throughPacking(p.toVariantMap());
    QCOMPARE(packed.toMap().keys(),
             QStringList({"events_count", "id", "idChannel", "isActive", "isOwnerWatcher",
                          "logoPixamp", "logoUrl", "name", "position", "uid"}));

    source.cache.clear();
    Project back;
    QSignalSpy updated(&back, &EntityBase::dataUpdated);
    back.fromVariantMap(packed);
    QCOMPARE(updated.count(), 0);
    QVERIFY(source.cache.contains("https://l/a"));
    QCOMPARE(back.logo().toImage(), solidPixmap(Qt::blue).toImage());
    QCOMPARE(comparableForm(back.toVariantMap()), comparableForm(p.toVariantMap()));
    QCOMPARE(back.unreadCount(), 6);

    Project empty;
    empty.fromVariantMap(QVariantMap());
    QCOMPARE(empty.id(), 0);
    QCOMPARE(empty.position(), 0);
    QCOMPARE(empty.idChannel(), 0);
    QVERIFY(empty.logo().isNull());
    empty.fromVariantMap(QVariant());
    QCOMPARE(empty.id(), 0);
    Project::setConnectedProbe({});
}

void TestEntities::ticketNewAndJson()
{
    Ticket fresh;
    QCOMPARE(fresh.number(), -1);
    QCOMPARE(fresh.estimatedTime(), -1);
    QCOMPARE(fresh.priorityWeight(), -1);
    QCOMPARE(fresh.thumbSize(), QSize(-1, -1));

    Ticket t;
    t.fromJson(json(kFullTicket));
    QCOMPARE(t.id(), 501);
    QCOMPARE(t.name(), QString("Fix login"));
    QCOMPARE(t.tag1(), QString("Ábc"));
    QCOMPARE(t.priorityIndex(), 2);
    QCOMPARE(t.priorityName(), 2);
    QCOMPARE(t.dtaCreate(), utc(2024, 3, 5, 17, 20, 0));
    QCOMPARE(t.dtaCreate().timeSpec(), Qt::UTC);
    QCOMPARE(t.dtaDueOn(), QString("2024-04-01"));
    QVERIFY(t.isBlockDueOn());
    QCOMPARE(t.percentDone(), 12.5);
    QCOMPARE(t.thumbMediumUrl(), QString("https://pics/m"));
    QCOMPARE(t.thumbMediumSize(), QSize(640, 400));

    Ticket other;
    other.fromJson(json(R"({"priority_name": "High", "is_bug": 1, "name": "",
                            "dta_create": "2024-03-05T17:20:00", "percent_done": "5"})"));
    QCOMPARE(other.id(), -1);
    QCOMPARE(other.idProject(), -1);
    QCOMPARE(other.number(), 0);
    QCOMPARE(other.priorityName(), 0);
    QVERIFY(!other.isBug());
    QVERIFY(other.name().isEmpty());
    QVERIFY(other.dtaCreate().isNull());
    QCOMPARE(other.percentDone(), 0.0);
}

void TestEntities::ticketThumbAndWatchers()
{
    Ticket t;
    QSignalSpy updated(&t, &EntityBase::dataUpdated);
    t.fromJson(json(R"({"thumb": null, "thumb_medium": {"sizes": {"w": 320}},
                        "watchersExclude": [{"id_user": 5}, {}, {"id_user": 5}, 7]})"));
    QVERIFY(t.thumbUrl().isEmpty());
    QCOMPARE(t.thumbSize(), QSize(0, 0));
    QCOMPARE(t.thumbMediumSize(), QSize(320, 0));
    QVERIFY(t.thumb().isNull());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(t.watchersExclude(), QList<int>({5, 5}));

    t.fromJson(json(R"({"watchersExclude": {"id_user": 5}})"));
    QVERIFY(t.watchersExclude().isEmpty());
}

// A ticket that read one reply and then another holds nothing of the first: every
// field takes its default when the second lacks its key, and keys the ticket does
// not know change nothing.
void TestEntities::ticketReusedReadsLikeNew_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("id");
    QTest::newRow("empty") << QByteArray("{}") << -1;
    QTest::newRow("only id") << QByteArray(R"({"id": 9})") << 9;
    QTest::newRow("thumb without sizes, one watcher")
        << QByteArray(R"({"id": 3, "thumb": {"url": ""}, "watchersExclude": [{"id_user": 2}]})")
        << 3;
    QByteArray withUnknown(kFullTicket);
    withUnknown.replace("\"id\": 501,", R"("a": 1, "id": 501, "id_": 2, "ids": 3, "Name": "x",)");
    withUnknown.replace("\"device\"", R"("zeta": [1], "tag": "t", "device")");
    QTest::newRow("full with unknown keys") << withUnknown << 501;
}

void TestEntities::ticketReusedReadsLikeNew()
{
    QFETCH(QByteArray, text);
    QFETCH(int, id);
    const QJsonObject obj = QJsonDocument::fromJson(text).object();
    QCOMPARE(obj.value("id").toInt(-1), id); // the text parsed

    QJsonObject first = json(kFullTicket);
    first.insert("thumb", QJsonObject{{"url", "https://pics/t"}, {"sizes", QJsonObject{{"w", 9}}}});
    Ticket reused;
    reused.fromJson(first);
    reused.fromJson(obj);
    Ticket fresh;
    fresh.fromJson(obj);
    QCOMPARE(comparableForm(reused.toVariantMap()), comparableForm(fresh.toVariantMap()));
    QCOMPARE(reused.id(), id);

    if (id == 501) {
        QVERIFY(obj.contains("zeta") && obj.contains("Name") && obj.contains("id_"));
        Ticket plain;
        plain.fromJson(json(kFullTicket));
        QCOMPARE(comparableForm(fresh.toVariantMap()), comparableForm(plain.toVariantMap()));
        QCOMPARE(fresh.name(), QString("Fix login"));
        QCOMPARE(fresh.device(), QString("linux"));
    }
}

void TestEntities::ticketClearKeepsDueDate()
{
    Ticket t;
    t.fromJson(json(kFullTicket));
    t.clear();
    QCOMPARE(t.id(), -1);
    QCOMPARE(t.idCompany(), -1);
    QCOMPARE(t.number(), 0);
    QCOMPARE(t.estimatedTime(), 0);
    QCOMPARE(t.priorityIndex(), -21);
    QCOMPARE(t.thumbSize(), QSize(-1, -1));
    QVERIFY(t.name().isEmpty());
    QVERIFY(t.dtaCreate().isNull());
    QVERIFY(!t.isStarred());
    QVERIFY(t.watchersExclude().isEmpty());
    QCOMPARE(t.dtaDueOn(), QString("2024-04-01"));
    QVERIFY(t.isBlockDueOn());
}

void TestEntities::ticketStoredFormAndCopy()
{
    FakeImageSource source;
    source.cache.insert("https://pics/t", solidPixmap(Qt::yellow));
    QJsonObject obj = json(kFullTicket);
    obj.insert("thumb", QJsonObject{{"url", "https://pics/t"}});
    Ticket t;
    t.fromJson(obj);
    QVERIFY(!t.thumb().isNull());

    const QVariant packed = throughPacking(t.toVariantMap());
    QCOMPARE(packed.toMap().size(), 37); // 34 fields + due date, lock, excluded watchers
    source.cache.clear();
    Ticket copy;
    QSignalSpy updated(&copy, &EntityBase::dataUpdated);
    copy.fromVariantMap(packed);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(comparableForm(copy.toVariantMap()), comparableForm(t.toVariantMap()));
    QCOMPARE(copy.dtaDueOn(), QString("2024-04-01"));
    QVERIFY(copy.isBlockDueOn());
    QCOMPARE(copy.watchersExclude(), QList<int>({5, 5}));
    QCOMPARE(copy.dtaCreate(), utc(2024, 3, 5, 17, 20, 0));
    QCOMPARE(copy.name(), QString("Fix login"));
    // The restored picture is handed to the image cache under its address.
    QVERIFY(source.cache.contains("https://pics/t"));
}

void TestEntities::ticketStoredFormEdges()
{
    FakeImageSource source;
    Ticket t;
    t.fromJson(json(kFullTicket));
    t.fromVariantMap(QVariant());
    QCOMPARE(t.id(), 501); // not even cleared

    QVariantMap noThumb = t.toVariantMap().toMap();
    noThumb.remove("thumbPixamp");
    noThumb.remove("id");
    noThumb.insert("thumbUrl", "https://pics/x");
    noThumb.insert("name", "lower");
    Ticket back;
    back.fromVariantMap(noThumb);
    QCOMPARE(back.id(), 0);
    QVERIFY(back.thumb().isNull());
    QVERIFY(source.cache.isEmpty());
    QCOMPARE(back.name(), QString("Lower"));
}

void TestEntities::ticketSetters()
{
    Ticket t;
    QSignalSpy updated(&t, &EntityBase::dataUpdated);
    t.decrementUnreadEvents();
    QCOMPARE(t.unreadEvents(), 0);
    QCOMPARE(updated.count(), 0);
    t.setUnreadEvents(3);
    QCOMPARE(updated.count(), 1);
    t.decrementUnreadEvents();
    QCOMPARE(t.unreadEvents(), 2);
    QCOMPARE(updated.count(), 2);
    t.setSpentTime(100);
    t.setSpentTime(100);
    QCOMPARE(updated.count(), 4);
    t.setSpentTimeBugs(5);
    QCOMPARE(t.spentTimeBugs(), 5);
    QCOMPARE(updated.count(), 5);
    t.setName("name");
    QCOMPARE(t.name(), QString("Name"));
    QCOMPARE(updated.count(), 5);
}

void TestEntities::timerJsonAndStoredForm()
{
    Timer t;
    QVERIFY(t.isNew());
    t.fromJson(json(R"({"id": "9", "id_issue": 4, "id_user": 2, "id_project": 3,
                        "dta_start": "2024-03-05 08:00:00", "dta_end": null,
                        "spent_sec": 90.0, "is_bug": 1, "note": "n", "note_hash": "h"})"));
    QVERIFY(t.isNew());
    QCOMPARE(t.dtaStart(), utc(2024, 3, 5, 8, 0, 0));
    QVERIFY(t.dtaEnd().isNull());
    QCOMPARE(t.spentSec(), 90);
    QVERIFY(!t.isBug());

    t.fromJson(json(R"({"id": 9, "id_issue": 4, "id_user": 2, "id_project": 3,
                        "dta_start": "2024-03-05 08:00:00", "dta_end": "2024-03-05 09:30:00",
                        "spent_sec": "90", "is_bug": true, "note": "n", "note_hash": "h"})"));
    QCOMPARE(t.spentSec(), 0);
    t.setSpentSec(5400);
    const QVariantMap form = throughPacking(t.toVariantMap()).toMap();
    QCOMPARE(form.keys(), QStringList({"dtaEnd", "dtaStart", "id", "idIssue", "idProject", "idUser",
                                       "isBug", "note", "noteHash", "spendSec"}));
    QCOMPARE(form.value("spendSec"), QVariant(5400));
    Timer back;
    back.fromVariantMap(form);
    QCOMPARE(back.toVariantMap(), t.toVariantMap());
    QVERIFY(!back.isNew());
    QCOMPARE(back.dtaEnd(), utc(2024, 3, 5, 9, 30, 0));

    back.fromVariantMap(QVariant());
    QCOMPARE(back.id(), 9);
}

void TestEntities::timerNoteHash()
{
    Timer t;
    t.fromJson(json(R"({"id": 9, "note": "n", "note_hash": "h"})"));
    t.clear();
    QCOMPARE(t.id(), -1);
    QVERIFY(t.note().isEmpty());
    QCOMPARE(t.noteHash(), QString("h"));
    t.fromVariantMap(QVariantMap{{"note", "x"}});
    QCOMPARE(t.id(), 0);
    QVERIFY(t.noteHash().isEmpty());
}

void TestEntities::userSettings()
{
    UserSettings fresh;
    QCOMPARE(fresh.lang(), QString("en-US"));
    QVERIFY(!fresh.isHideInactiveUsers());
    QCOMPARE(fresh.muteUntilPeriod(), 0);

    UserSettings s;
    s.fromJson(json(R"({"hide_inactive_users": 1, "lang": 5, "mute_until_period": "3600",
                        "is_show_hidden_chats": "true"})"));
    QCOMPARE(s, fresh);
    s.fromJson(json(R"({"hide_inactive_users": true, "lang": "de-DE", "mute_until_period": 3600,
                        "submit_key": "Enter"})"));
    QVERIFY(s.isHideInactiveUsers());
    QCOMPARE(s.lang(), QString("de-DE"));
    QCOMPARE(s.muteUntilPeriod(), 3600);
    s.fromJson(QJsonObject());
    QCOMPARE(s, fresh); // every key is assigned, nothing earlier survives
    s.fromJson(json(R"({"lang": ""})"));
    QVERIFY(s.lang().isEmpty());
}

void TestEntities::userSettingsStoredForm()
{
    UserSettings s;
    s.fromJson(json(R"({"hide_inactive_users": true, "hide_inactive_projects": true,
                        "submit_key": "Ctrl+Enter", "email_signature": "sig", "lang": "fr-FR",
                        "issues_thumb": "big", "tasks_with_event_on_top": true,
                        "is_preview_in_notification": true, "is_sound_on_notification": true,
                        "is_show_hidden_chats": true, "mute_until_period": 60})"));
    const QVariantMap form = throughPacking(s.toVariantMap()).toMap();
    QCOMPARE(form.size(), 11);
    QCOMPARE(form.value("isShowHiddenCharts"), QVariant(true));
    UserSettings back;
    back.fromVariantMap(form);
    QCOMPARE(back, s);

    back.fromVariantMap(QVariant());
    QCOMPARE(back, UserSettings());
    back.fromVariantMap(QVariantMap{{"submitKey", "x"}});
    QVERIFY(back.lang().isEmpty());
}

void TestEntities::authItems()
{
    AuthItems a;
    a.fromJson(QJsonObject());
    QVERIFY(!a.isOwner() && !a.isCoder());
    a.fromJson(json(R"({"owner": true, "coder": false})"));
    QVERIFY(a.isOwner());
    QVERIFY(!a.isCoder());
    a.fromJson(json(R"({"owner": 1, "coder": true})"));
    QVERIFY(!a.isOwner());
    QVERIFY(a.isCoder());

    a.fromVariantMap(QVariantMap{{"isOwner", 1}});
    QVERIFY(a.isOwner());
    QVERIFY(!a.isCoder());
    a.fromVariantMap(QVariantMap{{"isOwner", "false"}});
    QVERIFY(!a.isOwner());
    a.fromVariantMap(QVariantMap{{"isOwner", true}});
    a.fromVariantMap(QVariant());
    QVERIFY(a.isOwner());

    AuthItems back;
    back.fromVariantMap(throughPacking(a.toVariantMap()));
    QCOMPARE(back, a);
    QCOMPARE(a.toVariantMap().toMap().keys(), QStringList({"isCoder", "isOwner"}));
}

TAVO_TEST_MAIN(TestEntities)
#include "tst_entities.moc"
