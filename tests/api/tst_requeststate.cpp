// The state of a request object across time-outs, aborts, sends made from its
// own handlers and its destruction, and what an ask that joined the call in flight
// gets, against the stand-in service.
#include "apitestutil.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "app/globals.h"
#include "settings/options.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

class TestRequestState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void timeoutHandsOverToQueuedCall_data();
    void timeoutHandsOverToQueuedCall();
    void abortKeepsQueuedCallsTimeout();
    void sendFromHandlerIsNotOvertaken_data();
    void sendFromHandlerIsNotOvertaken();
    void pagesFromFinishedHandlerThenQueuedCall();
    void destroyedInFlightAbortsAndReleasesReply();
    void statusOutsideSuccessRangeIsError_data();
    void statusOutsideSuccessRangeIsError();
    void joinedAskEndsWithTheCallItJoined_data();
    void joinedAskEndsWithTheCallItJoined();

private:
    static QList<QNetworkReply *> liveReplies();

    TestHome m_home;
    StandInService m_service;
};

QList<QNetworkReply *> TestRequestState::liveReplies()
{
    return BaseAPI::sharedNetworkManager()->findChildren<QNetworkReply *>();
}

void TestRequestState::initTestCase()
{
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestRequestState::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestRequestState::cleanupTestCase()
{
    m_service.stop();
}

void TestRequestState::timeoutHandsOverToQueuedCall_data()
{
    QTest::addColumn<bool>("queuedAnswers");
    QTest::newRow("queued call answers") << true;
    QTest::newRow("queued call silent too") << false;
}

// A silent call times out; the call queued behind it is then in flight: the
// object is busy, a further call queues behind it, and the queued call has a
// time-out of its own.
void TestRequestState::timeoutHandsOverToQueuedCall()
{
    QFETCH(bool, queuedAnswers);
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/stuck", silent));
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 150;
    QVERIFY(m_service.script("GET", "/second", queuedAnswers ? slow : silent));
    QVERIFY(m_service.script("GET", "/third", Reply::withJson(200, QJsonObject())));

    ProbeGet api;
    api.paging = false;
    api.setTimeoutInterval(300);
    QSignalSpy started(&api, &BaseAPI::started);
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy failed(&api, &BaseAPI::error);
    bool busyAfterTimeout = false;
    int queuedAtTimeout = -1;
    connect(&api, &BaseAPI::error, this, [&] {
        if (failed.count() == 1) // the first failure: handlers run before the hand-over
            QTimer::singleShot(0, this, [&] {
                busyAfterTimeout = api.isBusy();
                queuedAtTimeout = api.queuedCalls();
                QVERIFY(!enqueueApiRequest(&api, QString("/third")));
            });
    });

    QVERIFY(enqueueApiRequest(&api, QString("/stuck")));
    QVERIFY(!enqueueApiRequest(&api, QString("/second")));
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 1, 5000);
    QCOMPARE(failed.at(0).at(0).value<BaseAPI *>(), &api);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 3, 5000);
    QVERIFY(busyAfterTimeout);
    QCOMPARE(queuedAtTimeout, 0);

    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 3, 5000);
    QTest::qWait(100);
    QCOMPARE(finished.count(), queuedAnswers ? 2 : 1);
    QCOMPARE(failed.count(), queuedAnswers ? 1 : 2);
    QCOMPARE(api.networkError(), int(QNetworkReply::OperationCanceledError));
    QVERIFY(!api.isBusy());
    QCOMPARE(m_service.received("GET", "/second").size(), 1);
    QCOMPARE(m_service.received("GET", "/third").size(), 1);
}

void TestRequestState::abortKeepsQueuedCallsTimeout()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/stuck", silent));
    QVERIFY(m_service.script("GET", "/queued", silent));
    ProbeGet api;
    api.paging = false;
    api.setTimeoutInterval(400);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy started(&api, &BaseAPI::started);
    QVERIFY(enqueueApiRequest(&api, QString("/stuck")));
    QVERIFY(!enqueueApiRequest(&api, QString("/queued")));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/stuck").size(), 1, 5000);

    api.abort();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(api.networkError(), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(started.count(), 2);
    QVERIFY(api.isBusy()); // the queued call is in flight
    // The queued call is silent too: only its own time-out can end it.
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.count(), 2);
    QVERIFY(!api.isBusy());
    QCOMPARE(m_service.received("GET", "/queued").size(), 1);
}

void TestRequestState::sendFromHandlerIsNotOvertaken_data()
{
    QTest::addColumn<int>("firstStatus");
    QTest::newRow("from finished") << 200;
    QTest::newRow("from error") << 404;
}

// An owner that sends again from its handler (a retry, the next page) gets that
// reply reported; the queued call waits for it.
void TestRequestState::sendFromHandlerIsNotOvertaken()
{
    QFETCH(int, firstStatus);
    Reply first = Reply::withJson(firstStatus, QJsonObject());
    first.times = 1;
    QVERIFY(m_service.script("GET", "/again", first));
    Reply later = Reply::withJson(200, QJsonObject{{"again", true}});
    later.delayMs = 150;
    QVERIFY(m_service.script("GET", "/again", later));
    QVERIFY(m_service.script("GET", "/queued", Reply::withJson(200, QJsonObject())));

    ProbeGet api;
    api.paging = false;
    QStringList outcomes;
    bool resent = false;
    auto resend = [&] {
        if (resent)
            return;
        resent = true;
        api.path = "/again";
        api.sendRequest();
    };
    connect(&api, &BaseAPI::finished, this, [&] {
        outcomes << "finished " + api.path;
        resend();
    });
    connect(&api, &BaseAPI::error, this, [&] {
        outcomes << "error " + api.path;
        resend();
    });
    QVERIFY(enqueueApiRequest(&api, QString("/again")));
    QVERIFY(!enqueueApiRequest(&api, QString("/queued")));
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, 5000);
    QTest::qWait(300);
    QCOMPARE(outcomes, QStringList({QString(firstStatus == 200 ? "finished" : "error") + " /again",
                                    "finished /again", "finished /queued"}));
    QCOMPARE(api.lastBody, QByteArray("{}"));
    QStringList order;
    for (const auto &r : m_service.received())
        order << r.apiPath;
    QCOMPARE(order, QStringList({"/again", "/again", "/queued"}));
}

void TestRequestState::pagesFromFinishedHandlerThenQueuedCall()
{
    for (int page = 1; page <= 3; ++page) {
        Reply reply = Reply::withJson(200, QJsonObject{{"page", page}},
                                      {{"X-Pagination-Total-Count", "50"},
                                       {"X-Pagination-Page-Count", "3"},
                                       {"X-Pagination-Current-Page", QByteArray::number(page)},
                                       {"X-Pagination-Per-Page", "20"}});
        reply.times = 1;
        reply.delayMs = 50;
        QVERIFY(m_service.script("GET", "/items", reply));
    }
    QVERIFY(m_service.script("GET", "/other", Reply::withJson(200, QJsonObject{{"other", 1}})));

    ProbeGet api;
    api.setPaginated(true);
    api.path = "/items";
    QList<QByteArray> bodies;
    connect(&api, &BaseAPI::finished, this, [&] {
        bodies << api.lastBody;
        if (api.path == "/items" && api.hasMore())
            api.requestNextPage();
    });
    QSignalSpy failed(&api, &BaseAPI::error);
    QVERIFY(enqueueApiRequest(&api));
    QVERIFY(!enqueueApiRequest(&api, QString("/other")));
    QTRY_COMPARE_WITH_TIMEOUT(bodies.size(), 4, 5000);
    QTest::qWait(200);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(bodies, QList<QByteArray>(
                         {R"({"page":1})", R"({"page":2})", R"({"page":3})", R"({"other":1})"}));
    QStringList sent;
    for (const auto &r : m_service.received())
        sent << r.apiPath + "?" + r.query.queryItemValue("page");
    // The queued call reads the current page again.
    QCOMPARE(sent, QStringList({"/items?1", "/items?2", "/items?3", "/other?3"}));
}

void TestRequestState::destroyedInFlightAbortsAndReleasesReply()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/stuck", silent));
    QTest::qWait(50);
    const QList<QNetworkReply *> earlier = liveReplies();
    auto *api = new ProbeGet;
    api->paging = false;
    QSignalSpy failed(api, &BaseAPI::error);
    enqueueApiRequest(api, QString("/stuck"));
    enqueueApiRequest(api, QString("/never"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/stuck").size(), 1, 5000);
    QList<QNetworkReply *> replies = liveReplies();
    for (QNetworkReply *r : earlier)
        replies.removeAll(r);
    QCOMPARE(replies.size(), 1);
    QPointer<QNetworkReply> reply = replies.first();
    QVERIFY(!reply->isFinished());

    delete api;
    QVERIFY(reply);
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QTRY_VERIFY(reply.isNull()); // released
    QTest::qWait(200);
    QCOMPARE(m_service.received("GET", "/never").size(), 0);
}

void TestRequestState::statusOutsideSuccessRangeIsError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("204") << 204 << true;
    QTest::newRow("299") << 299 << true;
    QTest::newRow("301") << 301 << false;
    QTest::newRow("302") << 302 << false;
    QTest::newRow("304") << 304 << false;
    QTest::newRow("307") << 307 << false;
    QTest::newRow("308") << 308 << false;
    QTest::newRow("399") << 399 << false;
}

void TestRequestState::statusOutsideSuccessRangeIsError()
{
    QFETCH(int, status);
    QFETCH(bool, success);
    const QByteArray target = QString(m_service.apiBaseUrl() + "/elsewhere").toLatin1();
    QVERIFY(m_service.script("GET", "/moved",
                             Reply::withBody(status, status == 204 || status == 304 ? "" : "moved",
                                             {{"Location", target}})));
    QVERIFY(m_service.script("GET", "/elsewhere", Reply::withJson(200, QJsonObject())));
    ProbeGet api;
    api.paging = false;
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy failed(&api, &BaseAPI::error);
    int statusAtError = 0;
    QString pathAtError;
    connect(&api, &BaseAPI::error, this, [&] {
        statusAtError = api.statusCode();
        pathAtError = api.path;
    });
    enqueueApiRequest(&api, QString("/moved"));
    enqueueApiRequest(&api, QString("/elsewhere"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 2, 5000);
    QTest::qWait(100);
    QCOMPARE(failed.count(), success ? 0 : 1);
    QCOMPARE(finished.count(), success ? 2 : 1);
    if (!success) {
        QCOMPARE(pathAtError, QString("/moved"));
        QCOMPARE(statusAtError, status);
        QVERIFY(!api.isConnectionError());
    }
    // Nothing follows the Location header; only the queued call went there.
    QCOMPARE(m_service.received("GET", "/elsewhere").size(), 1);
}

void TestRequestState::joinedAskEndsWithTheCallItJoined_data()
{
    // Company a's call in flight is joined by an equal ask of a; then `steps` run at once:
    // "ask" (an equal ask of the company now chosen), "to a"/"to b" (a company switch),
    // "abort", "resend" (a send while the call is in flight), "retry on error" (two owners
    // that ask again from the error handler). `events` are the outcomes reported, each
    // with the company its call was sent for; `sent` the companies asked, in order.
    QTest::addColumn<QString>("replyOfA"); // "200", "500", "401" or "silent"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("sent");

    const QStringList none;
    QTest::newRow("answered") << "200" << none << QStringList{"finished a"} << QStringList{"a"};
    QTest::newRow("refused") << "500" << none << QStringList{"error a 500"} << QStringList{"a"};
    QTest::newRow("session ended")
        << "401" << none << QStringList{"signed out a"} << QStringList{"a"};
    QTest::newRow("timed out") << "silent" << none << QStringList{"error a canceled"}
                               << QStringList{"a"};
    QTest::newRow("aborted") << "200" << QStringList{"abort"} << QStringList{"error a canceled"}
                             << QStringList{"a"};
    QTest::newRow("aborted, asked again from the error handler")
        << "200" << QStringList{"retry on error", "abort"}
        << QStringList{"error a canceled", "finished a"} << QStringList{"a", "a"};
    QTest::newRow("timed out, asked again from the error handler")
        << "silent" << QStringList{"retry on error"}
        << QStringList{"error a canceled", "error a canceled", "error a canceled"}
        << QStringList{"a", "a", "a"};
    QTest::newRow("sent again while in flight")
        << "200" << QStringList{"resend"} << QStringList{"finished a"} << QStringList{"a", "a"};
    QTest::newRow("company switched")
        << "200" << QStringList{"to b", "ask"} << QStringList{"finished a", "finished b"}
        << QStringList{"a", "b"};
    QTest::newRow("company switched and back")
        << "200" << QStringList{"to b", "ask", "to a", "ask"}
        << QStringList{"finished a", "finished a"} << QStringList{"a", "a"};
    QTest::newRow("refused after a company switch")
        << "500" << QStringList{"to b", "ask"} << QStringList{"error a 500", "finished b"}
        << QStringList{"a", "b"};
    QTest::newRow("aborted after a company switch")
        << "200" << QStringList{"to b", "ask", "abort"}
        << QStringList{"error a canceled", "finished b"} << QStringList{"a", "b"};
    QTest::newRow("timed out after a company switch")
        << "silent" << QStringList{"to b", "ask"} << QStringList{"error a canceled", "finished b"}
        << QStringList{"a", "b"};
}

// An ask that joined the call in flight ends with that call: its reply, or the error or
// abort its sender sees, reported once and for the company it was sent for; a call
// replaced by a send is never reported, the send that replaced it is, once.
void TestRequestState::joinedAskEndsWithTheCallItJoined()
{
    QFETCH(QString, replyOfA);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    QFETCH(QStringList, sent);

    Reply a = Reply::withJson(replyOfA == "silent" ? 200 : replyOfA.toInt(),
                              QJsonObject{{"company", "a"}});
    a.silent = replyOfA == "silent";
    a.delayMs = 300;
    a.company = "a";
    Reply b = Reply::withJson(200, QJsonObject{{"company", "b"}});
    b.delayMs = 100;
    b.company = "b";
    // Counted, as a standing script of the path would replace the other company's.
    a.times = b.times = 10;
    QVERIFY(m_service.script("GET", "/probe", a));
    QVERIFY(m_service.script("GET", "/probe", b));
    Options *options = Globals::instance()->options();
    const QString uid = options->companyUid();
    const auto restore = qScopeGuard([options, uid] { options->setCompanyUid(uid); });

    ProbeGet api;
    api.paging = false;
    api.setTimeoutInterval(replyOfA == "silent" ? 400 : 5000);
    QStringList seen;
    connect(&api, &BaseAPI::finished, this, [&] {
        const QString data =
            QJsonDocument::fromJson(api.lastBody).object().value("company").toString();
        // The data are those of the company the call was sent for.
        QCOMPARE(data, api.sentCompanyUid());
        seen << "finished " + api.sentCompanyUid();
    });
    connect(&api, &BaseAPI::error, this, [&] {
        const bool canceled = api.networkError() == QNetworkReply::OperationCanceledError;
        seen << QString("error %1 %2")
                    .arg(api.sentCompanyUid(),
                         canceled ? QString("canceled") : QString::number(api.statusCode()));
    });
    connect(&api, &BaseAPI::authenticationError, this,
            [&] { seen << "signed out " + api.sentCompanyUid(); });

    options->setCompanyUid("a");
    api.enqueue();
    api.enqueue(); // joins
    QCOMPARE(api.queuedCalls(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/probe").size(), 1, 5000);
    for (const QString &step : steps) {
        if (step == "ask") {
            api.enqueue();
        } else if (step.startsWith("to ")) {
            options->setCompanyUid(step.mid(3));
            // Only company a's silent call is meant to time out: a call for another company
            // has the ordinary time, which a loaded machine may need.
            api.setTimeoutInterval(5000);
        } else if (step == "abort") {
            const int before = seen.size();
            api.abort();
            // The abort ends the call at once: its outcome is already reported.
            QCOMPARE(seen.size(), before + 1);
        } else if (step == "resend") {
            api.sendRequest();
        } else if (step == "retry on error") {
            // Twice, as two owners would; the first retry is in flight when the second
            // asks, and answers it. The chain ends after two retries.
            connect(&api, &BaseAPI::error, this, [&] {
                if (seen.size() < 3)
                    api.enqueue();
            });
            connect(&api, &BaseAPI::error, this, [&] {
                if (seen.size() < 3)
                    api.enqueue();
            });
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), events.size(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!api.isBusy(), 5000);
    QTest::qWait(600); // nothing is reported twice, nothing late
    QCOMPARE(seen, events);
    QVERIFY(!api.isBusy());
    QCOMPARE(api.queuedCalls(), 0);
    QStringList asked;
    for (const auto &r : m_service.received("GET", "/probe"))
        asked << QString::fromUtf8(r.header("client-company"));
    QCOMPARE(asked, sent);
}

TAVO_TEST_GUILESS_MAIN(TestRequestState)
#include "tst_requeststate.moc"
