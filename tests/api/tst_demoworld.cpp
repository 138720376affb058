#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/activityinputapi.h"
#include "api/appinitapi.h"
#include "api/commentcreateapi.h"
#include "api/commentreadapi.h"
#include "api/commentsapi.h"
#include "api/issuesstatsapi.h"
#include "api/loginapi.h"
#include "api/neweventapi.h"
#include "api/projectsapi.h"
#include "api/screenshotcreateapi.h"
#include "api/ticketchangepriorityapi.h"
#include "api/ticketchangestaredapi.h"
#include "api/ticketinfoapi.h"
#include "api/ticketsapi.h"
#include "api/timerchangeendapi.h"
#include "api/timercreateapi.h"
#include "api/timersaggregateapi.h"
#include "api/unreadticketcommentsapi.h"
#include "api/userapi.h"
#include "api/usersbyprojectapi.h"
#include "app/globals.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/screenshot.h"

#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

using Filters = QMap<QString, QString>;

namespace {
const QString kOwnCompany = "demo-studio";
const QString kOtherCompany = "northwind-partners";
const QStringList kListSort{"-is_unread", "-is_starred", "-priority_weight", "-dta_last_event"};

EntityBase *makeComment(QObject *parent)
{
    return new Comment(parent);
}
EntityBase *makeTicket(QObject *parent)
{
    return new Ticket(parent);
}
EntityBase *makeTimer(QObject *parent)
{
    return new Timer(parent);
}

// Plain GET of an address the world hands out (logos, avatars, thumbnails).
QByteArray download(const QString &url, int *status)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

QDateTime utcToday()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
}
} // namespace

// The demo world of the stand-in, read by the client's own request classes and
// parsers, so its data fits what the client sends and reads.
class TestDemoWorld : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void signIn_data();
    void signIn();
    void appInitPerCompany();
    void projectsOfBothCompanies();
    void ticketPagesOfTheBigProject();
    void ticketVariety();
    void starAndPriorityPersist();
    void priorityOutsideTheScaleRefused();
    void commentsWithLinksOnTenTickets();
    void newCommentAndReadMarkPersist();
    void usersWithAvatars();
    void timerCountsInTheTotals();
    void trackingUploadsAccepted();
    void outsideTheWorldIsNotFound_data();
    void outsideTheWorldIsNotFound();
    void scriptsStillOverrideTheWorld();

private:
    Globals *globals() { return Globals::instance(); }
    Options *options() { return globals()->options(); }
    // Every ticket of the company named by its uid, all pages in one.
    QList<Ticket *> allTickets(const QString &companyUid, EntityCollection *into);
    Ticket *fetchTicket(int number, TicketInfoAPI *api);

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<LogCapture> m_log;
};

void TestDemoWorld::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    m_log.reset(new LogCapture);
    m_service.setDemo(true);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestDemoWorld::init()
{
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    options()->setCompanyUid(kOwnCompany);
    m_log->clear();
}

void TestDemoWorld::cleanupTestCase()
{
    m_service.stop();
    m_log.reset();
}

QList<Ticket *> TestDemoWorld::allTickets(const QString &companyUid, EntityCollection *into)
{
    options()->setCompanyUid(companyUid);
    QList<Ticket *> out;
    for (const QString open : {"1", "0"}) {
        EntityCollection page(&makeTicket);
        TicketsAPI api(&page);
        api.setPerPage(1000);
        if (!sendAndWait(&api, Filters{{"is_open", open}}, kListSort))
            return {};
        for (EntityBase *e : page.entities()) {
            auto *t = new Ticket;
            t->fromVariantMap(qobject_cast<Ticket *>(e)->toVariantMap());
            into->entities().append(t);
            out.append(t);
        }
    }
    options()->setCompanyUid(kOwnCompany);
    return out;
}

Ticket *TestDemoWorld::fetchTicket(int number, TicketInfoAPI *api)
{
    if (!sendAndWait(api, number))
        return nullptr;
    return api->ticket();
}

// ---- sign-in and app-init ----

void TestDemoWorld::signIn_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status"); // -1: signed in
    QTest::addColumn<QString>("field");

    QTest::newRow("the account") << "demo@tavo.test"
                                 << "demo" << -1 << "";
    QTest::newRow("wrong password") << "demo@tavo.test"
                                    << "Demo" << 417 << "password";
    QTest::newRow("unknown address") << "someone@tavo.test"
                                     << "demo" << 417 << "password";
    QTest::newRow("no address") << ""
                                << "demo" << 417 << "email";
}

void TestDemoWorld::signIn()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, field);

    options()->token().set("earlier-token");
    LoginAPI api;
    const bool finished = sendAndWait(&api, email, password);
    QCOMPARE(finished, status == -1);
    QCOMPARE(api.statusCode(), status);
    QCOMPARE(api.errorName(), field);
    if (status == -1) {
        QVERIFY(api.tokenReceived());
        QVERIFY(!options()->token().value().isEmpty());
        QVERIFY(options()->token().value() != "earlier-token");
        QCOMPARE(options()->user()->email(), email);
        QVERIFY(api.appInit().value("companies").toArray().size() == 2);
    } else {
        QVERIFY(!api.errorMessage().isEmpty());
        QCOMPARE(options()->token().value(), QString("earlier-token"));
    }
}

void TestDemoWorld::appInitPerCompany()
{
    AppInitAPI api;
    QVERIFY(sendAndWait(&api));
    User *user = options()->user();
    QVERIFY(user->id() > 0);
    QVERIFY(user->isOwner());
    QVERIFY(user->authItems().isOwner());
    QCOMPARE(globals()->hiddenProjects().size(), 1);

    EntityCollection *companies = globals()->companies();
    QCOMPARE(companies->count(), 2);
    int own = 0;
    for (EntityBase *e : companies->entities()) {
        auto *c = qobject_cast<Company *>(e);
        QVERIFY(!c->uid().isEmpty());
        QVERIFY(!c->name().isEmpty());
        QCOMPARE(c->isMy(), c->idUser() == user->id());
        own += c->isMy() ? 1 : 0;
    }
    QCOMPARE(own, 1);
    // The user's current company is the own one; its screenshots come every minute.
    QCOMPARE(api.company()->uid(), kOwnCompany);
    QVERIFY(api.company()->isMy());
    QCOMPARE(api.company()->screensInterval(), 60);
    QCOMPARE(api.company()->screensQuality(), 720);

    // The rights follow the company the request names.
    options()->setCompanyUid(kOtherCompany);
    QVERIFY(sendAndWait(&api));
    QVERIFY(!options()->user()->authItems().isOwner());
}

// ---- projects and tickets ----

void TestDemoWorld::projectsOfBothCompanies()
{
    QSet<int> ids;
    QStringList logos;
    for (const QString &uid : {kOwnCompany, kOtherCompany}) {
        options()->setCompanyUid(uid);
        ProjectsAPI api(globals()->projects());
        QVERIFY(sendAndWait(&api, Filters{{"is_active", "1"}}));
        QVERIFY(globals()->projects()->count() > 1);
        for (EntityBase *e : globals()->projects()->entities()) {
            auto *p = qobject_cast<Project *>(e);
            if (p->id() == -1)
                continue; // the "All projects" row
            QVERIFY(!ids.contains(p->id()));
            ids.insert(p->id());
            QVERIFY(p->isActive());
            QVERIFY(!p->name().isEmpty());
            logos << p->logoUrl();
        }
    }
    QCOMPARE(ids.size(), 6);
    QCOMPARE(globals()->hiddenProjects().size(), 1);
    QVERIFY(ids.contains(globals()->hiddenProjects().first()));
    for (const QString &url : logos) {
        int status = 0;
        const QImage logo = QImage::fromData(download(url, &status));
        QCOMPARE(status, 200);
        QVERIFY2(!logo.isNull(), qPrintable(url));
    }
}

void TestDemoWorld::ticketPagesOfTheBigProject()
{
    EntityCollection tickets(&makeTicket);
    TicketsAPI api(&tickets);
    api.setPaginated(true);
    const Filters filters{{"is_open", "1"}, {"id_project", "1"}};
    QVERIFY(sendAndWait(&api, filters, kListSort));
    QCOMPARE(tickets.count(), 20);
    QCOMPARE(api.currentPage(), 1);
    QCOMPARE(api.pageCount(), 3);
    QVERIFY(api.totalCount() > 40 && api.totalCount() <= 60);
    QVERIFY(api.hasMore());

    QSet<int> seen;
    QList<Ticket *> firstPage;
    auto collect = [&] {
        for (EntityBase *e : tickets.entities()) {
            auto *t = qobject_cast<Ticket *>(e);
            QVERIFY(t->isOpen());
            QCOMPARE(t->idProject(), 1);
            QVERIFY2(!seen.contains(t->id()), "a ticket on two pages");
            seen.insert(t->id());
        }
    };
    collect();
    // The list's order: unread first, then starred, then by priority.
    auto *first = qobject_cast<Ticket *>(tickets.at(0));
    QVERIFY(first->unreadEvents() > 0);
    for (int page = 2; page <= 3; ++page) {
        QSignalSpy finished(&api, &BaseAPI::finished);
        api.requestNextPage();
        QVERIFY(finished.wait(10000));
        QCOMPARE(api.currentPage(), page);
        collect();
    }
    QCOMPARE(seen.size(), api.totalCount());
    QCOMPARE(tickets.count(), api.totalCount() - 40);
    QVERIFY(!api.hasMore());
}

void TestDemoWorld::ticketVariety()
{
    EntityCollection store(&makeTicket);
    QList<Ticket *> all = allTickets(kOwnCompany, &store);
    all += allTickets(kOtherCompany, &store);
    QVERIFY(all.size() >= 65 && all.size() <= 80);

    QSet<int> weights, ids, assignees;
    QSet<QPair<int, int>> numbers; // (company, number)
    int closed = 0, bugs = 0, starred = 0, unread = 0, thumbs = 0, tagged = 0;
    for (Ticket *t : all) {
        QVERIFY(!ids.contains(t->id()));
        ids.insert(t->id());
        QVERIFY(!numbers.contains(qMakePair(t->idCompany(), t->number())));
        numbers.insert(qMakePair(t->idCompany(), t->number()));
        QVERIFY(t->priorityWeight() >= 22 && t->priorityWeight() <= 29);
        weights.insert(t->priorityWeight());
        QVERIFY(!t->name().isEmpty());
        QVERIFY(t->dtaCreate().isValid());
        closed += t->isOpen() ? 0 : 1;
        bugs += t->isBug() ? 1 : 0;
        starred += t->isStarred() ? 1 : 0;
        unread += t->unreadEvents() > 0 ? 1 : 0;
        tagged += t->tag1().isEmpty() ? 0 : 1;
        if (t->idAssignedUser() > 0) {
            assignees.insert(t->idAssignedUser());
            QVERIFY(!t->assigneeName().isEmpty());
        }
        if (!t->thumbUrl().isEmpty()) {
            ++thumbs;
            QVERIFY(t->thumbSize().width() > 0 && t->thumbSize().height() > 0);
        }
    }
    QCOMPARE(weights.size(), 8);
    QVERIFY(closed >= 5);
    QVERIFY(bugs >= 5);
    QVERIFY(starred >= 3);
    QVERIFY(unread >= 3);
    QVERIFY(thumbs >= 10);
    QVERIFY(tagged >= 30);
    QVERIFY(assignees.size() >= 3);

    int status = 0;
    Ticket *withThumb =
        *std::find_if(all.begin(), all.end(), [](Ticket *t) { return !t->thumbUrl().isEmpty(); });
    const QImage thumb = QImage::fromData(download(withThumb->thumbUrl(), &status));
    QCOMPARE(thumb.size(), withThumb->thumbSize());
}

void TestDemoWorld::starAndPriorityPersist()
{
    TicketInfoAPI info;
    Ticket *before = fetchTicket(3, &info);
    QVERIFY(before);
    const int id = before->id();
    QVERIFY(id != 3); // the number and the id differ
    const bool starred = before->isStarred();
    const int weight = before->priorityWeight() == 29 ? 22 : 29;

    TicketChangeStaredAPI star;
    QVERIFY(sendAndWait(&star, id, !starred));
    QCOMPARE(star.isStarred(), !starred);
    TicketChangePriorityAPI priority;
    QVERIFY(sendAndWait(&priority, id, weight));
    QCOMPARE(priority.priority(), weight - 21);

    // A later request of the run sees the changes.
    TicketInfoAPI again;
    Ticket *after = fetchTicket(3, &again);
    QVERIFY(after);
    QCOMPARE(after->isStarred(), !starred);
    QCOMPARE(after->priorityWeight(), weight);

    QVERIFY(sendAndWait(&star, id, starred)); // as it was, for the other tests
}

void TestDemoWorld::priorityOutsideTheScaleRefused()
{
    TicketInfoAPI info;
    Ticket *ticket = fetchTicket(4, &info);
    QVERIFY(ticket);
    const int weight = ticket->priorityWeight();
    TicketChangePriorityAPI priority;
    QVERIFY(!sendAndWait(&priority, ticket->id(), 30));
    QCOMPARE(priority.statusCode(), 417);
    QCOMPARE(priority.errorName(), QString("priority_weight"));
    TicketInfoAPI again;
    QCOMPARE(fetchTicket(4, &again)->priorityWeight(), weight);
}

// ---- comments ----

void TestDemoWorld::commentsWithLinksOnTenTickets()
{
    EntityCollection store(&makeTicket);
    QList<Ticket *> all = allTickets(kOwnCompany, &store);
    const int ownCount = all.size();
    all += allTickets(kOtherCompany, &store);

    int withComments = 0;
    int starredSections = 0;
    int deepest = 0;
    int seen = 0;
    QList<QSize> pictures;
    bool markup = false;
    for (int i = 0; i < all.size(); ++i) {
        options()->setCompanyUid(i < ownCount ? kOwnCompany : kOtherCompany);
        EntityCollection comments(&makeComment);
        CommentsAPI api(&comments);
        QSignalSpy stars(&api, &CommentsAPI::countCommentsStar);
        QVERIFY(sendAndWait(&api, all.at(i)->number()));
        if (comments.count() == 0)
            continue;
        ++withComments;
        starredSections += stars.first().first().toInt();
        bool link = false;
        for (EntityBase *e : comments.entities()) {
            auto *c = qobject_cast<Comment *>(e);
            QCOMPARE(c->idIssue(), all.at(i)->id());
            QVERIFY(!c->authorName().isEmpty());
            QVERIFY(!c->authorAvatarUrl().isEmpty());
            QVERIFY(c->dtaCreate().isValid());
            link = link || c->text().contains("<a href=\"http");
            deepest = qMax(deepest, c->depth());
            seen += c->seenByCount() > 0 && c->idUser() == 101;
            markup = markup || (c->text().contains("<table") && c->text().contains("<font"));
            for (EntityBase *f : c->commentFiles()->entities()) {
                auto *file = qobject_cast<CommentFile *>(f);
                if (file && c->text().contains(QString("data-id=\"%1\"").arg(file->id())))
                    pictures << file->fileSize();
            }
        }
        QVERIFY2(link, qPrintable(all.at(i)->name()));
    }
    QCOMPARE(withComments, 10);
    QVERIFY(starredSections > 0);
    // Replies, an own comment seen by another user, pictures with and without a caption,
    // and bodies in markup the sanitiser drops.
    QCOMPARE(deepest, 3);
    QVERIFY(seen > 0);
    QCOMPARE(pictures, (QList<QSize>{QSize(480, 300), QSize(160, 100)}));
    QVERIFY(markup);
}

void TestDemoWorld::newCommentAndReadMarkPersist()
{
    // The first ticket of the list has unread comments.
    EntityCollection *tickets = globals()->tickets();
    TicketsAPI list(tickets);
    list.setPaginated(true);
    QVERIFY(sendAndWait(&list, Filters{{"is_open", "1"}}, kListSort));
    auto *ticket = qobject_cast<Ticket *>(tickets->at(0));
    const int unread = ticket->unreadEvents();
    QVERIFY(unread > 0);

    EntityCollection comments(&makeComment);
    CommentsAPI api(&comments);
    QVERIFY(sendAndWait(&api, ticket->number()));
    const int count = comments.count();
    int unreadId = -1;
    for (EntityBase *e : comments.entities())
        if (!qobject_cast<Comment *>(e)->isRead())
            unreadId = e->id();
    QVERIFY(unreadId > 0);

    CommentReadAPI read;
    QVERIFY(sendAndWait(&read, unreadId));
    TicketInfoAPI info;
    QCOMPARE(fetchTicket(ticket->number(), &info)->unreadEvents(), unread - 1);
    // The per-ticket counts name the tickets that still have unread events.
    UnreadTicketCommentsAPI counts(tickets);
    QVERIFY(sendAndWait(&counts));
    if (unread > 1)
        QCOMPARE(ticket->unreadEvents(), unread - 1);

    CommentCreateAPI create;
    QVERIFY(sendAndWait(&create, ticket->id(),
                        QString("<p>Checked on <a "
                                "href=\"https://example.com\">staging</a></p>")));
    QVERIFY(create.commentId() > 0);
    QVERIFY(sendAndWait(&api, ticket->number()));
    QCOMPARE(comments.count(), count + 1);
    QCOMPARE(comments.entities().last()->id(), create.commentId());

    // The project counts follow the read mark.
    ProjectsAPI projects(globals()->projects());
    QVERIFY(sendAndWait(&projects, Filters{{"is_active", "1"}}));
    NewEventAPI events;
    QSignalSpy total(&events, &NewEventAPI::countChanged);
    QVERIFY(sendAndWait(&events));
    QVERIFY(total.first().first().toInt() > 0);
    QCOMPARE(globals()->projectById(ticket->idProject())->unreadCount(), [&] {
        int sum = 0;
        EntityCollection all(&makeTicket);
        for (Ticket *t : allTickets(kOwnCompany, &all))
            sum += t->idProject() == ticket->idProject() ? t->unreadEvents() : 0;
        return sum;
    }());
}

// ---- users ----

void TestDemoWorld::usersWithAvatars()
{
    QSet<int> ids;
    for (const QString &uid : {kOwnCompany, kOtherCompany}) {
        options()->setCompanyUid(uid);
        UsersByProjectAPI api;
        QVERIFY(sendAndWait(&api));
        QVERIFY(api.users().size() >= 3);
        for (const QJsonValue &v : api.users()) {
            User user;
            user.fromJson(v.toObject());
            ids.insert(user.id());
            QVERIFY(!user.name().isEmpty());
            int status = 0;
            QVERIFY(!QImage::fromData(download(user.avatarUrl(), &status)).isNull());
        }
    }
    QCOMPARE(ids.size(), 5);
    for (int id : ids) {
        UserAPI one(id);
        QVERIFY(sendAndWait(&one));
        QCOMPARE(one.user()->id(), id);
    }
}

// ---- tracking ----

void TestDemoWorld::timerCountsInTheTotals()
{
    TicketInfoAPI info;
    Ticket *ticket = fetchTicket(5, &info);
    QVERIFY(ticket);
    const int ticketSpent = ticket->spentTime();
    const int id = ticket->id();
    const int project = ticket->idProject();
    const Filters totals{
        {"dta_from",
         utcToday().addDays(1 - utcToday().date().day()).toString("yyyy-MM-ddTHH:mm:ss")},
        {"id_user", QString::number(options()->user()->id())}};
    TimersAggregateAPI aggregate;
    QVERIFY(sendAndWait(&aggregate, totals));
    const qint64 today = aggregate.spentByDate(utcToday());

    // A run of 65 s today, started without an end and ended afterwards.
    const QDateTime start = utcToday().addSecs(60);
    TimerCreateAPI create;
    QVERIFY(sendAndWait(&create, start, QDateTime(), id, project, QString(), false));
    const int timerId = create.timer()->id();
    QVERIFY(timerId > 0);
    QCOMPARE(create.timer()->idIssue(), id);
    QVERIFY(sendAndWait(&aggregate, totals));
    QCOMPARE(aggregate.spentByDate(utcToday()), today); // a running timer counts nothing yet

    TimerChangeEndAPI end;
    QVERIFY(sendAndWait(&end, start.addSecs(65), timerId));
    QCOMPARE(end.timer()->id(), timerId);
    QVERIFY(sendAndWait(&aggregate, totals));
    QCOMPARE(aggregate.spentByDate(utcToday()), today + 65);

    TicketInfoAPI again;
    QCOMPARE(fetchTicket(5, &again)->spentTime(), ticketSpent + 65);

    // The task's own total, asked by the hash the client makes of it.
    EntityCollection stats(&makeTimer);
    IssuesStatsAPI issueStats(&stats);
    QVERIFY(sendAndWait(
        &issueStats,
        Filters{{"note_hash",
                 QString(QCryptographicHash::hash(QString("%1|%2|").arg(project).arg(id).toUtf8(),
                                                  QCryptographicHash::Md5)
                             .toHex())}}));
    QCOMPARE(stats.count(), 1);
    QCOMPARE(qobject_cast<Timer *>(stats.at(0))->spentSec(), ticketSpent + 65);
}

void TestDemoWorld::trackingUploadsAccepted()
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-120);
    TimerCreateAPI create;
    QVERIFY(sendAndWait(&create, start, QDateTime(), -1, 1, QString("Planning"), false));
    const int timerId = create.timer()->id();

    Screenshot shot;
    shot.fromVariantMap({{"dateTime", start.addSecs(60)},
                         {"screenshot", QByteArray("\xFF\xD8jpeg-bytes\xFF\xD9")},
                         {"mimetype", "image/jpeg"},
                         {"isInstant", false},
                         {"idOwner", -1}});
    ScreenshotCreateAPI screenshot;
    QVERIFY(sendAndWait(&screenshot, timerId, shot));
    QVERIFY(screenshot.screenId() > 0);

    ActivityInputAPI activity;
    QVERIFY(sendAndWait(&activity, timerId, start.addSecs(60), 40, 60, 12, 3, 800, 0, 10, 0));

    // Uploads for a timer that does not exist are refused.
    QVERIFY(!sendAndWait(&screenshot, 999999, shot));
    QCOMPARE(screenshot.statusCode(), 404);
}

// ---- outside the world ----

void TestDemoWorld::outsideTheWorldIsNotFound_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown endpoint") << kOwnCompany << "/no/such/endpoint";
    QTest::newRow("unknown ticket number") << kOwnCompany << "/issues/view?number=987654";
    QTest::newRow("unknown comment") << kOwnCompany << "/comments/987654";
    QTest::newRow("unknown user") << kOwnCompany << "/users/987654";
    // Number 60 is a ticket of the own company only.
    QTest::newRow("ticket of another company") << kOtherCompany << "/comments/index?number=60";
}

void TestDemoWorld::outsideTheWorldIsNotFound()
{
    QFETCH(QString, company);
    QFETCH(QString, path);
    options()->setCompanyUid(company);
    ProbeGet probe;
    probe.paging = false;
    QVERIFY(!sendAndWait(&probe, path));
    QCOMPARE(probe.statusCode(), 404);
    QCOMPARE(probe.errorName(), QString("Not Found"));
    QCOMPARE(probe.errorMessage(), QString("Page not found."));
}

void TestDemoWorld::scriptsStillOverrideTheWorld()
{
    QVERIFY(m_service.script(
        "GET", "/projects",
        StandInService::Reply::withJson(
            200,
            QJsonObject{{"projects", QJsonArray{QJsonObject{{"id", 77}, {"name", "Scripted"}}}}})));
    ProjectsAPI api(globals()->projects());
    QVERIFY(sendAndWait(&api, Filters{{"is_active", "1"}}));
    QVERIFY(globals()->projectById(77));
    QVERIFY(m_service.reset());
    QVERIFY(sendAndWait(&api, Filters{{"is_active", "1"}}));
    QVERIFY(!globals()->projectById(77));
    QVERIFY(globals()->projectById(1));
}

TAVO_TEST_MAIN(TestDemoWorld)
#include "tst_demoworld.moc"
