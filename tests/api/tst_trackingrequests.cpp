#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/activatelinkapi.h"
#include "api/activityinputapi.h"
#include "api/commentcreateattachmentapi.h"
#include "api/commentgetapi.h"
#include "api/commentreadapi.h"
#include "api/commentreplyapi.h"
#include "api/commentsapi.h"
#include "api/deleteimageapi.h"
#include "api/drawscreenitem.h"
#include "api/getdrawimageapi.h"
#include "api/issuesstatsapi.h"
#include "api/neweventapi.h"
#include "api/screenshotcreateapi.h"
#include "api/shareimageapi.h"
#include "api/sharevideoapi.h"
#include "api/timerchangeapi.h"
#include "api/timerchangeendapi.h"
#include "api/timercreateapi.h"
#include "api/timersaggregateapi.h"
#include "api/timerslistapi.h"
#include "api/unreadticketcommentsapi.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "tracking/screenshot.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

using Reply = StandInService::Reply;
using Filters = QMap<QString, QString>;

namespace {
// A comment as the collection keeps it: the id and the JSON it came from.
class RawEntity : public EntityBase
{
public:
    using EntityBase::EntityBase;
    QJsonObject json;
    void fromJson(const QJsonObject &j) override
    {
        json = j;
        setId(j.value("id").toInt(-1));
    }
    void clear() override { json = {}; }
    QVariant toVariantMap() const override { return json.toVariantMap(); }
    void fromVariantMap(const QVariant &) override {}
};

Screenshot screenshotAt(const QDateTime &when, bool instant)
{
    Screenshot shot;
    shot.fromVariantMap({{"dateTime", when},
                         {"screenshot", QByteArray("\xFF\xD8jpeg-bytes\xFF\xD9")},
                         {"mimetype", "image/jpeg"},
                         {"isInstant", instant},
                         {"idOwner", instant ? 12 : -1}});
    return shot;
}
} // namespace

// Tracking, comment and gallery requests against the stand-in.
class TestTrackingRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void timerBodies_data();
    void timerBodies();
    void timerReplies();
    void timerChanges();
    void screenshotUpload_data();
    void screenshotUpload();
    void screenshotVariantForm();
    void activityUpload();
    void timerLists();

    void commentLists();
    void commentRequests();
    void unreadCounts();
    void aggregate();

    void galleryList();
    void galleryShare();

private:
    Globals *globals() { return Globals::instance(); }

    TestHome m_home;
    StandInService m_service;
};

void TestTrackingRequests::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTrackingRequests::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestTrackingRequests::cleanupTestCase()
{
    m_service.stop();
}

// ---- tracking ----

void TestTrackingRequests::timerBodies_data()
{
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("issue");
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("bug");
    QTest::addColumn<QJsonObject>("body");
    const QDateTime end(QDate(2021, 3, 4), QTime(6, 0, 0), Qt::UTC);
    QTest::newRow("start alone") << QDateTime() << -1 << -1 << QString() << false
                                 << object(R"({"dta_start": "2021-03-04 05:06:07"})");
    QTest::newRow("project without ticket")
        << QDateTime() << -1 << 3 << QString() << false
        << object(R"({"dta_start": "2021-03-04 05:06:07", "id_project": 3})");
    QTest::newRow("everything")
        << end << 8 << 3 << QString("n") << true
        << object(
               R"({"dta_start": "2021-03-04 05:06:07", "dta_end": "2021-03-04 06:00:00", "id_issue": 8, "id_project": 3, "note": "n", "is_bug": true})");
}

void TestTrackingRequests::timerBodies()
{
    QFETCH(QDateTime, end);
    QFETCH(int, issue);
    QFETCH(int, project);
    QFETCH(QString, note);
    QFETCH(bool, bug);
    QFETCH(QJsonObject, body);
    TimerCreateAPI api;
    const QDateTime start(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QVERIFY(sendAndWait(&api, start, end, issue, project, note, bug));
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.method, QByteArray("POST"));
    QCOMPARE(got.apiPath, QString("/timers"));
    QCOMPARE(got.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(isIndentedJson(got.body));
    QCOMPARE(got.json(), body);
}

void TestTrackingRequests::timerReplies()
{
    TimerCreateAPI create;
    QVERIFY(
        m_service.script("POST", "/timers",
                         Reply::withJson(200, object(R"({"timer": {"id": 31, "spent_sec": 5}})"))));
    QVERIFY(sendAndWait(&create, QDateTime::currentDateTimeUtc(), QDateTime(), -1, -1, QString(),
                        false));
    QCOMPARE(create.timer()->id(), 31);
    QVERIFY(m_service.script("POST", "/timers", Reply::withJson(200, QJsonObject())));
    QVERIFY(sendAndWait(&create, QDateTime::currentDateTimeUtc(), QDateTime(), -1, -1, QString(),
                        false));
    QCOMPARE(create.timer()->id(), -1);

    // The end's reply is the timer itself; it goes by query "id".
    QVERIFY(m_service.script("PUT", "/timers/change-dta-end",
                             Reply::withJson(200, object(R"({"id": 31, "spent_sec": 60})"))));
    TimerChangeEndAPI end;
    QVERIFY(sendAndWait(&end, QDateTime(QDate(2021, 3, 4), QTime(7, 0), Qt::UTC), 31));
    auto got = m_service.received("PUT", "/timers/change-dta-end");
    QCOMPARE(got.first().queryItems, QueryItems({{"id", "31"}}));
    QCOMPARE(got.first().json(), object(R"({"dta_end": "2021-03-04 07:00:00"})"));
    QCOMPARE(end.timer()->id(), 31);
    QCOMPARE(end.timer()->spentSec(), 60);
    QVERIFY(m_service.script("PUT", "/timers/change-dta-end", Reply::withBody(200, "<")));
    QVERIFY(sendAndWait(&end, QDateTime(), 31));
    QCOMPARE(end.timer()->id(), -1);
}

void TestTrackingRequests::timerChanges()
{
    TimerChangeAPI change;
    QSignalSpy finished(&change, &BaseAPI::finished);
    change.setNote("new note", 31);
    change.enqueue();
    QVERIFY(finished.wait());
    change.setBug(true, 31);
    change.enqueue();
    QVERIFY(finished.wait());
    const auto got = m_service.received("PUT", "/timers/31");
    QCOMPARE(got.size(), 2);
    QVERIFY(got.at(0).queryItems.isEmpty());
    QCOMPARE(got.at(0).json(), object(R"({"note": "new note"})"));
    QCOMPARE(got.at(1).json(), object(R"({"is_bug": true})"));
    QCOMPARE(change.timer()->id(), 31);
}

void TestTrackingRequests::screenshotUpload_data()
{
    QTest::addColumn<bool>("instant");
    QTest::newRow("scheduled") << false;
    QTest::newRow("instant") << true;
}

void TestTrackingRequests::screenshotUpload()
{
    QFETCH(bool, instant);
    const Screenshot shot =
        screenshotAt(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC), instant);
    ScreenshotCreateAPI api;
    QVERIFY(m_service.script("POST", "/timers-screens/create",
                             Reply::withJson(200, object(R"({"screen": {"id": 77}})"))));
    QVERIFY(sendAndWait(&api, 31, shot));
    QCOMPARE(api.fileName(), QString("Screenshot-2021_03_04-05_06_07.jpg"));
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.apiPath, QString("/timers-screens/create"));
    QCOMPARE(got.queryItems, QueryItems({{"id_timer", "31"}}));
    QVERIFY(got.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(got.parts.size(), instant ? 3 : 2);
    QCOMPARE(got.parts.at(0).name, QString("dta"));
    QCOMPARE(got.parts.at(0).data, QByteArray("2021-03-04 05:06:07"));
    QCOMPARE(got.parts.at(1).name, QString("file"));
    QCOMPARE(got.parts.at(1).filename, QString("Screenshot-2021_03_04-05_06_07.jpg"));
    QCOMPARE(got.parts.at(1).contentType, QString("image/jpeg"));
    QCOMPARE(got.parts.at(1).data, shot.screenshot());
    if (instant) {
        QCOMPARE(got.parts.at(2).name, QString("is_instant"));
        QCOMPARE(got.parts.at(2).data, QByteArray("1"));
    }
    QCOMPARE(api.screenId(), 77);
    QCOMPARE(api.isInstant(), instant);
    QCOMPARE(api.idOwner(), instant ? 12 : -1);
    // Without "screen" the id reads 0; a body that is not JSON keeps it.
    QVERIFY(
        m_service.script("POST", "/timers-screens/create", Reply::withJson(200, QJsonObject())));
    QVERIFY(sendAndWait(&api, 31, shot));
    QCOMPARE(api.screenId(), 0);
    QVERIFY(m_service.script("POST", "/timers-screens/create", Reply::withBody(200, "x")));
    QVERIFY(sendAndWait(&api, 31, shot));
    QCOMPARE(api.screenId(), 0);
}

void TestTrackingRequests::screenshotVariantForm()
{
    const Screenshot shot =
        screenshotAt(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC), true);
    const QVariantMap map = shot.toVariantMap();
    QCOMPARE(map.keys(),
             QStringList({"dateTime", "idOwner", "isInstant", "mimetype", "screenshot"}));
    Screenshot back;
    back.fromVariantMap(map);
    QCOMPARE(back.dateTime(), shot.dateTime());
    QCOMPARE(back.screenshot(), shot.screenshot());
    QCOMPARE(back.mimetype(), QString("image/jpeg"));
    QVERIFY(back.isInstant());
    QCOMPARE(back.idOwner(), 12);
    Screenshot empty;
    empty.fromVariantMap({});
    QVERIFY(!empty.isInstant());
    QCOMPARE(empty.idOwner(), -1);
    QVERIFY(!empty.dateTime().isValid());
    QCOMPARE(Screenshot().mimetype(), QString("image/jpeg"));
}

void TestTrackingRequests::activityUpload()
{
    ActivityInputAPI api;
    QVERIFY(sendAndWait(&api, 31, QDateTime(QDate(2021, 3, 4), QTime(5, 7, 0), Qt::UTC), 40, 55,
                        120, 9, 3000, 15, 300, 2));
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.method, QByteArray("POST"));
    QCOMPARE(got.apiPath, QString("/timers-activity-input/create"));
    QCOMPARE(got.queryItems, QueryItems({{"id_timer", "31"}}));
    QCOMPARE(got.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(
        got.json(),
        object(
            R"({"dta": "2021-03-04 05:07:00", "keyboard": 40, "mouse": 55, "keyboard_keystrokes": 120, "mouse_clicks": 9, "mouse_cursor_distance": 3000, "mouse_wheel_distance": 15, "mouse_cursor_distance_norm": 300, "mouse_wheel_distance_norm": 2})"));
}

void TestTrackingRequests::timerLists()
{
    EntityCollection timers([](QObject *p) { return new Timer(p); });
    TimersListAPI list(&timers);
    QVERIFY(m_service.script(
        "GET", "/timers", Reply::withJson(200, object(R"({"timers": [{"id": 1}, {"id": 2}]})"))));
    QVERIFY(sendAndWait(&list, Filters{{"id_user", "7"}, {"dta_from", "2021-03-01T00:00:00"}},
                        QStringList{"-dta"}));
    QCOMPARE(onlyRequest(m_service).queryItems,
             QueryItems({{"per-page", "1000"},
                         {"page", "1"},
                         {"filters[dta_from]", "2021-03-01T00:00:00"},
                         {"filters[id_user]", "7"},
                         {"sort", "-dta"}}));
    QCOMPARE(timers.count(), 2);
    QVERIFY(m_service.script("GET", "/timers", Reply::withBody(200, "[")));
    QVERIFY(sendAndWait(&list, Filters(), QStringList()));
    QCOMPARE(timers.count(), 2);

    QVERIFY(m_service.reset());
    IssuesStatsAPI stats(&timers);
    QVERIFY(sendAndWait(&stats, Filters{{"note_hash", "ab+c"}, {"is_bug", "1"}}));
    QCOMPARE(onlyRequest(m_service).apiPath, QString("/timers/issues-stats"));
    QCOMPARE(onlyRequest(m_service).queryItems, QueryItems({{"per-page", "1000"},
                                                            {"page", "1"},
                                                            {"filters[is_bug]", "1"},
                                                            {"filters[note_hash]", "ab+c"},
                                                            {"sort", ""}}));
    QCOMPARE(timers.count(), 0);
}

// ---- comments and events ----

void TestTrackingRequests::commentLists()
{
    EntityCollection comments([](QObject *p) { return new RawEntity(p); });
    CommentsAPI api(&comments);
    QSignalSpy stars(&api, &CommentsAPI::countCommentsStar);
    int countWhenSignalled = -1;
    connect(&api, &CommentsAPI::countCommentsStar, this,
            [&] { countWhenSignalled = comments.count(); });
    const char *reply =
        R"({"comments": [{"id": 1, "sections": [1, 2]}, {"id": 2}, {"id": 3, "sections": [1, 2, 3]}]})";
    QVERIFY(m_service.script("GET", "/comments/shared", Reply::withJson(200, object(reply))));
    QVERIFY(sendAndWait(&api, QString("h+1")));
    QCOMPARE(stars.last().at(0).toInt(), 5);
    QCOMPARE(countWhenSignalled, 0); // before the collection changed
    QCOMPARE(comments.count(), 3);
    QVERIFY(sendAndWait(&api)); // the hash served one reply
    QVERIFY(sendAndWait(&api, 14));
    const auto got = m_service.received();
    QCOMPARE(got.at(0).apiPath, QString("/comments/shared"));
    QCOMPARE(got.at(0).queryItems,
             QueryItems({{"per-page", "1000"}, {"page", "1"}, {"hash", "h+1"}}));
    QCOMPARE(got.at(1).apiPath, QString("/comments/index"));
    QCOMPARE(got.at(1).queryItems,
             QueryItems({{"per-page", "1000"}, {"page", "1"}, {"number", "0"}}));
    QCOMPARE(got.at(2).queryItems.last(), qMakePair(QString("number"), QString("14")));
    QCOMPARE(comments.count(), 0); // the stand-in's empty list replaced page 1
    api.parseReply("not json");
    QCOMPARE(stars.last().at(0).toInt(), 0);

    // A fetched comment replaces the one with its id, or is appended.
    comments.appendOneFromJson(QJsonObject{{"id", 9}, {"text", "old"}});
    CommentGetAPI one(&comments);
    QVERIFY(
        m_service.script("GET", "/comments/9",
                         Reply::withJson(200, object(R"({"comment": {"id": 9, "text": "new"}})"))));
    QVERIFY(sendAndWait(&one, 9));
    QCOMPARE(comments.count(), 1);
    QCOMPARE(static_cast<RawEntity *>(comments.at(0))->json.value("text").toString(),
             QString("new"));
    QVERIFY(sendAndWait(&one, 10));
    QCOMPARE(comments.count(), 2);
    QCOMPARE(comments.idAt(1), 10);
}

void TestTrackingRequests::commentRequests()
{
    CommentReplyAPI reply;
    QVERIFY(sendAndWait(&reply, 4, 55, QString(), QString("<p>hi</p>")));
    QVERIFY(m_service.reset());
    QVERIFY(sendAndWait(&reply, 4, 55, QString("sec-2"), QString("<p>hi</p>")));
    QCOMPARE(onlyRequest(m_service).queryItems,
             QueryItems({{"id_comment", "55"}, {"uid_section", "sec-2"}}));
    QCOMPARE(onlyRequest(m_service).json(), object(R"({"text": "<p>hi</p>"})"));
    QCOMPARE(reply.commentId(), 55);

    QVERIFY(m_service.reset());
    CommentReadAPI read;
    QVERIFY(sendAndWait(&read, 42));
    QCOMPARE(onlyRequest(m_service).method, QByteArray("PUT"));
    QCOMPARE(onlyRequest(m_service).json(), object(R"({"id_comment": "42"})"));

    CommentCreateAttachmentAPI pasted;
    QVERIFY(m_service.reset());
    QVERIFY(sendAndWait(&pasted, QString(), QByteArray("\x89PNG-bytes")));
    auto part = onlyRequest(m_service).parts.value(0);
    QCOMPARE(part.name, QString("files[]"));
    QCOMPARE(part.filename, QString("screenshot.png"));
    QCOMPARE(part.contentType, QString("image/png"));
    QCOMPARE(pasted.replyObject().value("name").toString(), QString("screenshot.png"));

    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    QVERIFY(m_service.reset());
    CommentCreateAttachmentAPI attached;
    QVERIFY(sendAndWait(&attached, path));
    part = onlyRequest(m_service).parts.value(0);
    QCOMPARE(part.filename, QString("notes.txt"));
    QCOMPARE(part.contentType, QString("text/plain"));
    QCOMPARE(part.data, QByteArray("plain text"));
    // A file that cannot be read is refused by the service, through error.
    CommentCreateAttachmentAPI missing;
    QVERIFY(!sendAndWait(&missing, dir.filePath("gone.txt")));
    QCOMPARE(missing.statusCode(), 417);
}

void TestTrackingRequests::unreadCounts()
{
    EntityCollectionWithAll *projects = globals()->projects();
    projects->setFromJson(
        QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}, QJsonObject{{"id", 3}}});
    globals()->projectById(3)->setUnreadCount(9);
    QVERIFY(m_service.script(
        "GET", "/events/counts-by-project-unread",
        Reply::withJson(
            200,
            object(
                R"({"counts_by_project": [ {"id_project": "1", "count": "4"}, {"id_project": "2", "count": 3}, {"id_project": "99", "count": "5"}]})"))));
    NewEventAPI events;
    QSignalSpy changed(&events, &NewEventAPI::countChanged);
    QVERIFY(sendAndWait(&events));
    QCOMPARE(changed.last().at(0).toInt(), 4);
    QCOMPARE(globals()->projectById(1)->unreadCount(), 4);
    QCOMPARE(globals()->projectById(2)->unreadCount(), 0);
    QCOMPARE(globals()->projectById(3)->unreadCount(), 0);
    events.parseReply("<");
    QCOMPARE(changed.last().at(0).toInt(), 0);
    QCOMPARE(globals()->projectById(1)->unreadCount(), 0);

    EntityCollection tickets([](QObject *p) { return new Ticket(p); });
    tickets.setFromJson(QJsonArray{QJsonObject{{"id", 5}, {"unread_events", 1}},
                                   QJsonObject{{"id", 6}, {"unread_events", 2}}});
    QVERIFY(m_service.script(
        "GET", "/issues/with-unread-events",
        Reply::withJson(
            200,
            object(
                R"({"issues": [{"id": 5, "unread_events": 7}, {"id": 8, "unread_events": 1}]})"))));
    UnreadTicketCommentsAPI unread(&tickets);
    QVERIFY(sendAndWait(&unread));
    QCOMPARE(qobject_cast<Ticket *>(tickets.entityById(5))->unreadEvents(), 7);
    QCOMPARE(qobject_cast<Ticket *>(tickets.entityById(6))->unreadEvents(), 2);
}

void TestTrackingRequests::aggregate()
{
    TimersAggregateAPI api;
    QVERIFY(m_service.script(
        "GET", "/timers/aggregate",
        Reply::withJson(
            200,
            object(
                R"({"timers": [ {"date": "2024-03-09", "data": [{"spent_sec": 100, "spent_sec_bug": 1}]}, {"date": "2024-03-10", "data": [{"spent_sec": 20, "spent_sec_bug": 2}]}, {"date": "2024-03-11", "data": null}, {"date": "bad", "data": [{"spent_sec": 1000}]}, {"date": "2024-03-12", "data": [{"spent_sec": 3, "spent_sec_bug": 3}]}]})"))));
    QVERIFY(sendAndWait(&api, Filters{{"id_user", "7"}, {"dta_from", "2024-03-01"}}));
    QCOMPARE(onlyRequest(m_service).queryItems, QueryItems({{"per-page", "1000"},
                                                            {"page", "1"},
                                                            {"filters[dta_from]", "2024-03-01"},
                                                            {"filters[id_user]", "7"},
                                                            {"mode", "day"}}));
    const QDateTime from(QDate(2024, 3, 10), QTime(15, 0));
    QCOMPARE(api.spentByDate(from), 23);
    QCOMPARE(api.bugSpentByDate(from), 5);
}

// ---- gallery ----

void TestTrackingRequests::galleryList()
{
    GetDrawImageAPI api;
    const char *list =
        R"({"draw_screens": [{"id": 12, "info": {"file": {"url": "https://f/12.jpg"}},
                           "dta_create": "2021-03-04 05:06:07"}, {"name": "bare"}]})";
    QVERIFY(m_service.script("GET", "/draw-screens/index", Reply::withJson(200, object(list))));
    QVERIFY(sendAndWait(&api));
    QVERIFY(sendAndWait(&api, 10));
    QVERIFY(sendAndWait(&api, 10, 3));
    const auto got = m_service.received();
    QCOMPARE(got.at(0).queryItems, QueryItems({{"per-page", "5"}, {"filters[type]", "image"}}));
    QCOMPARE(got.at(1).queryItems, QueryItems({{"per-page", "10"}, {"filters[type]", "image"}}));
    QCOMPARE(got.at(2).queryItems,
             QueryItems({{"per-page", "10"}, {"filters[type]", "image"}, {"page", "3"}}));
    QCOMPARE(api.images().size(), 2);
    QCOMPARE(api.images().at(0)->id, QString("12"));
    QCOMPARE(api.images().at(0)->url, QString("https://f/12.jpg"));
    QCOMPARE(api.images().at(0)->created, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    QCOMPARE(api.images().at(1)->id, QString("0"));
    QVERIFY(api.images().at(1)->url.isEmpty());
    QVERIFY(!api.images().at(1)->created.isValid());

    QVERIFY(m_service.reset());
    DeleteImageAPI del;
    QVERIFY(sendAndWait(&del, QStringList{"12", "15"}));
    QCOMPARE(onlyRequest(m_service).method, QByteArray("DELETE"));
    QVERIFY(isIndentedJson(onlyRequest(m_service).body));
    QCOMPARE(onlyRequest(m_service).json(), object(R"({"ids": ["12", "15"]})"));
}

void TestTrackingRequests::galleryShare()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    ShareImageAPI share;
    QVERIFY(sendAndWait(&share, QString("capture.jpg"), QPixmap::fromImage(image), false));
    auto got = onlyRequest(m_service);
    QCOMPARE(got.parts.size(), 2);
    QCOMPARE(got.parts.at(0).name, QString("img"));
    QCOMPARE(got.parts.at(0).filename, QString("capture.jpg"));
    QCOMPARE(got.parts.at(0).contentType, QString("image/jpeg"));
    QVERIFY(got.parts.at(0).data.startsWith("\xFF\xD8"));
    QVERIFY(got.parts.at(0).data.contains("Exif"));
    QCOMPARE(got.parts.at(1).data, QByteArray("0"));
    QCOMPARE(share.link(), QString("https://files.example.test/600.jpg"));
    QCOMPARE(share.id(), 600);
    QVERIFY(sendAndWait(&share, QString("capture.jpg"), QPixmap::fromImage(image)));
    QCOMPARE(share.link(), QString("https://share.example.test/h600"));

    // The service's text for a refused upload, then error.
    QVERIFY(
        m_service.script("POST", "/draw-screens/create",
                         Reply::withJson(417, object(R"({"first_errors": {"img": "Too big"}})"))));
    QSignalSpy refused(&share, &ShareImageAPI::shareImageError);
    QVERIFY(!sendAndWait(&share, QString("capture.jpg"), QPixmap::fromImage(image)));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().at(0).toString(), QString("Too big"));
    QVERIFY(m_service.script("POST", "/draw-screens/create", Reply::withBody(500, "<html>")));
    QVERIFY(!sendAndWait(&share, QString("capture.jpg"), QPixmap::fromImage(image)));
    QCOMPARE(refused.count(), 1);

    QVERIFY(m_service.reset());
    QTemporaryDir dir;
    QFile video(dir.filePath("clip.mp4"));
    QVERIFY(video.open(QIODevice::WriteOnly));
    video.write(QByteArray(2000, 'v'));
    video.close();
    ShareVideoAPI shareVideo;
    QVERIFY(sendAndWait(&shareVideo, video.fileName()));
    got = onlyRequest(m_service);
    QCOMPARE(got.parts.at(0).filename, QString("clip.mp4"));
    QCOMPARE(got.parts.at(0).contentType, QString("video/mp4"));
    QCOMPARE(got.parts.at(0).data.size(), 2000);
    QSignalSpy videoRefused(&shareVideo, &ShareVideoAPI::shareVideoError);
    QVERIFY(!sendAndWait(&shareVideo, dir.filePath("gone.mp4")));
    QCOMPARE(videoRefused.count(), 1);

    QVERIFY(m_service.reset());
    ActivateLinkAPI activate;
    QVERIFY(sendAndWait(&activate, QString("h600")));
    QCOMPARE(onlyRequest(m_service).apiPath, QString("/draw-screens/activate"));
    QCOMPARE(onlyRequest(m_service).queryItems, QueryItems({{"hash", "h600"}}));
    QCOMPARE(QString(activate.metaObject()->className()), QString("PostMultiPartAPI"));
}

TAVO_TEST_MAIN(TestTrackingRequests)
#include "tst_trackingrequests.moc"
