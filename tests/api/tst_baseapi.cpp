#include "apitestutil.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "app/globals.h"
#include "settings/options.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

class TestBaseApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void clientHeaders_data();
    void clientHeaders();
    void versionHeader_data();
    void versionHeader();
    void methodsAndBodies();
    void passwordBodiesNeverLogged();
    void successLeavesStatusUnset();
    void errorBodies_data();
    void errorBodies();
    void unauthorizedSignalsOnlyAuthenticationError();
    void refusedConnectionIsConnectionProblem();
    void silenceTimesOut();
    void brokenReplies();
    void hugeBodyIsReadWhole();
    void tricklingBodyDoesNotTimeOut();
    void realIntervalSilence();
    void queueSendsInOrderWithCopiedArguments();
    void queueMovesOnAfterFailureAndTimeout();
    void repeatedAskJoinsTheQueuedCall();
    void changedAskIsNotJoined();
    void destroyedObjectDropsQueue();
    void abortWithoutReplyChangesNothing();
    void serverClockAndCompanyStamp();
    void paging();
    void apiUrlRules_data();
    void apiUrlRules();
    void badApiUrlFromConfigIgnored();

private:
    Options *options() { return Globals::instance()->options(); }
    bool waitDone(BaseAPI &api, int ms = 5000);

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<LogCapture> m_logCapture;
    LogCapture &m_log() { return *m_logCapture; }
};

bool TestBaseApi::waitDone(BaseAPI &api, int ms)
{
    QElapsedTimer t;
    t.start();
    while (api.isBusy() && t.elapsed() < ms)
        QTest::qWait(10);
    QTest::qWait(20); // let the completion handling run
    return !api.isBusy();
}

void TestBaseApi::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    m_logCapture.reset(new LogCapture); // after the test library's own handler
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestBaseApi::init()
{
    QVERIFY(m_service.reset());
    BaseAPI::setDefaultTimeoutInterval(BaseAPI::defaultTimeoutMs);
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_log().clear();
}

void TestBaseApi::cleanupTestCase()
{
    m_service.stop();
    m_logCapture.reset();
}

void TestBaseApi::clientHeaders_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("uid");
    QTest::newRow("token and company") << "tok-SECRET-4711"
                                       << "company-uid-9";
    QTest::newRow("no company") << "tok-SECRET-4711"
                                << "";
    QTest::newRow("no token") << ""
                              << "company-uid-9";
}

void TestBaseApi::clientHeaders()
{
    QFETCH(QString, token);
    QFETCH(QString, uid);
    options()->token().set(token);
    options()->setCompanyUid(uid);
    ProbeGet api;
    QVERIFY(enqueueApiRequest(&api));
    QVERIFY(waitDone(api));

    const auto got = m_service.received("GET", "/probe");
    QCOMPARE(got.size(), 1);
    const auto &r = got.first();
    QCOMPARE(r.header("Client-Device"), QByteArray("timetracker"));
    QCOMPARE(r.hasHeader("Client-Company"), !uid.isEmpty());
    if (!uid.isEmpty())
        QCOMPARE(r.header("Client-Company"), uid.toUtf8());
    QVERIFY(r.hasHeader("Authorization"));
    // The stand-in's parser trims the trailing blank of "Bearer ".
    QCOMPARE(r.header("Authorization").trimmed(), ("Bearer " + token.toLatin1()).trimmed());
    QCOMPARE(r.header("Timetracker-App-Ver"), QByteArray("1446"));
    QCOMPARE(r.header("Timetracker-App-Sem-Ver"), QByteArray("0.1.446"));
    QCOMPARE(r.header("Timetracker-Os"), QByteArray("linux"));
    // Names as sent.
    QStringList names;
    for (const auto &h : r.rawHeaders)
        names << QString::fromLatin1(h.first);
    for (const char *n : {"Client-Device", "Authorization", "Timetracker-App-Ver",
                          "Timetracker-App-Sem-Ver", "Timetracker-Os"})
        QVERIFY2(names.contains(QLatin1String(n)), n);

    QVERIFY(m_log().contains("Client-Device"));
    QVERIFY(!m_log().contains("Authorization"));
    if (!token.isEmpty())
        QVERIFY(!m_log().contains(token));
    QVERIFY(!m_log().contains("Timetracker-App-Ver"));

    // The client's own headers reach the wire in this order, each once.
    QList<QByteArray> expected{"Client-Device",       "Client-Company",          "Authorization",
                               "Timetracker-App-Ver", "Timetracker-App-Sem-Ver", "Timetracker-Os"};
    if (uid.isEmpty())
        expected.removeAll("Client-Company");
    QList<QByteArray> onWire;
    for (const auto &h : r.rawHeaders)
        if (expected.contains(h.first))
            onWire << h.first;
    QCOMPARE(onWire, expected);

    // Exact values as set on the request (the wire trims the blank of "Bearer ").
    QNetworkRequest request(QUrl("http://127.0.0.1/"));
    api.setHeaders(request);
    QCOMPARE(request.rawHeaderList(), expected);
    QCOMPARE(request.rawHeader("Authorization"), "Bearer " + token.toLatin1());
    QCOMPARE(request.rawHeader("Client-Company"), uid.toUtf8());
}

void TestBaseApi::versionHeader_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("app") << "0.1.446" << QByteArray("1446");
    QTest::newRow("major") << "1.0.0" << QByteArray("1000000");
    QTest::newRow("missing parts") << "2" << QByteArray("2000000");
    QTest::newRow("large") << "3000.999.999" << QByteArray("3000999999");
}

void TestBaseApi::versionHeader()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, header);
    QCOMPARE(BaseAPI::versionHeader(QVersionNumber::fromString(version)), header);
}

void TestBaseApi::methodsAndBodies()
{
    options()->token().set("t");
    ProbePost post;
    ProbePut put;
    ProbeDelete del;
    ProbeMultiPart multi;
    const QByteArray json = QJsonDocument(QJsonObject{{"a", 1}}).toJson(QJsonDocument::Indented);
    enqueueApiRequest(&post, QString("/p"), json);
    enqueueApiRequest(&put, QString("/p"), json);
    enqueueApiRequest(&del, QString("/p"), json);
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary.append(char(i % 256));
    multi.data = binary;
    enqueueApiRequest(&multi);
    QVERIFY(waitDone(post) && waitDone(put) && waitDone(del) && waitDone(multi));

    for (const QByteArray method : {"POST", "PUT", "DELETE"}) {
        const auto got = m_service.received(method, "/p");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().body, json);
        QCOMPARE(got.first().header("Content-Type"), QByteArray("application/json"));
    }
    const auto up = m_service.received("POST", "/upload");
    QCOMPARE(up.size(), 1);
    QCOMPARE(up.first().parts.size(), 1);
    QCOMPARE(up.first().parts.first().name, QString("file"));
    QCOMPARE(up.first().parts.first().data, binary);
    QVERIFY(m_log().contains("PutAPI url:"));
    QVERIFY(m_log().contains("DeleteWithBodyAPI url:"));
}

void TestBaseApi::passwordBodiesNeverLogged()
{
    const QByteArray secret = "hunter2-very-secret";
    const QByteArray body =
        QJsonDocument(QJsonObject{{"email", "a@b.c"}, {"password", QString(secret)}}).toJson();
    const QByteArray nested =
        QJsonDocument(QJsonObject{{"x", QJsonObject{{"Password", QString(secret)}}}}).toJson();
    ProbePost post;
    ProbePut put;
    enqueueApiRequest(&post, QString("/login"), body);
    enqueueApiRequest(&put, QString("/login"), nested);
    QVERIFY(waitDone(post) && waitDone(put));
    QCOMPARE(m_service.received("POST", "/login").first().body, body);
    QVERIFY(!m_log().contains(QString(secret)));
    QVERIFY(m_log().contains("/login")); // the URL line still goes out
    QVERIFY(m_log().contains("PutAPI url:"));
}

void TestBaseApi::successLeavesStatusUnset()
{
    QVERIFY(m_service.script("GET", "/probe", Reply::withJson(200, QJsonObject{{"ok", true}})));
    ProbeGet api;
    QSignalSpy started(&api, &BaseAPI::started);
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy failed(&api, &BaseAPI::error);
    enqueueApiRequest(&api);
    QCOMPARE(started.count(), 1);
    QVERIFY(api.isBusy());
    QVERIFY(finished.wait());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(api.statusCode(), -1);
    QCOMPARE(api.parsed, 1);
    QCOMPARE(QJsonDocument::fromJson(api.lastBody).object().value("ok").toBool(), true);
    QVERIFY(m_log().contains("Finished"));
}

void TestBaseApi::errorBodies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("connection");

    const QByteArray html = "<html><body>Bad gateway</body></html>";
    QTest::newRow("400 json") << 400
                              << QByteArray(R"({"name":"Bad Request","message":"Wrong","code":7})")
                              << "Bad Request"
                              << "Wrong" << 7 << false;
    QTest::newRow("404 html") << 404 << html << ""
                              << "" << 0 << false;
    QTest::newRow("410 wrong types")
        << 410 << QByteArray(R"({"name":5,"message":[],"code":"x"})") << ""
        << "" << 0 << false;
    QTest::newRow("417 two fields")
        << 417 << QByteArray(R"({"first_errors":{"email":"E taken","a_field":"A bad"}})")
        << "a_field"
        << "A bad" << 0 << false;
    QTest::newRow("417 no first_errors") << 417 << QByteArray(R"({"errors":{}})") << ""
                                         << "" << 0 << false;
    QTest::newRow("417 empty first_errors") << 417 << QByteArray(R"({"first_errors":{}})") << ""
                                            << "" << 0 << false;
    QTest::newRow("500 html") << 500 << html << ""
                              << "" << 0 << true;
    QTest::newRow("500 json") << 500
                              << QByteArray(R"({"name":"Internal","message":"boom","code":3})")
                              << "Internal"
                              << "boom" << 3 << true;
    QTest::newRow("502 html") << 502 << html << "Can't parse error data JSON"
                              << QString::fromUtf8(html) << 0 << false;
    QTest::newRow("503 json") << 503 << QByteArray(R"({"name":"x","message":"y"})") << ""
                              << "" << 0 << false;
    QTest::newRow("422 truncated json")
        << 422 << QByteArray(R"({"name":"x","mess)") << "Can't parse error data JSON"
        << R"({"name":"x","mess)" << 0 << false;
}

void TestBaseApi::errorBodies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(bool, connection);
    QVERIFY(m_service.script("GET", "/probe", Reply::withBody(status, body)));
    ProbeGet api;
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(failed.wait());
    QCOMPARE(failed.first().first().value<BaseAPI *>(), &api);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(api.statusCode(), status);
    QCOMPARE(api.errorName(), name);
    QCOMPARE(api.errorMessage(), message);
    QCOMPARE(api.errorCode(), code);
    QCOMPARE(api.isConnectionError(), connection);
    QVERIFY(m_log().contains("status code "));
}

void TestBaseApi::unauthorizedSignalsOnlyAuthenticationError()
{
    QVERIFY(m_service.script("GET", "/probe",
                             Reply::withJson(401, QJsonObject{{"name", "Unauthorized"}})));
    QVERIFY(m_service.script("GET", "/second", Reply::withJson(200, QJsonObject())));
    ProbeGet api;
    QSignalSpy auth(&api, &BaseAPI::authenticationError);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy finished(&api, &BaseAPI::finished);
    int status = 0;
    QString name = "unset";
    connect(&api, &BaseAPI::authenticationError, this, [&] {
        status = api.statusCode();
        name = api.errorName();
    });
    QVERIFY(enqueueApiRequest(&api));
    QVERIFY(!enqueueApiRequest(&api, QString("/second")));
    QVERIFY(auth.wait());
    QCOMPARE(status, 401);
    QVERIFY(name.isEmpty());
    QCOMPARE(failed.count(), 0);
    QVERIFY(m_log().contains("BaseAPI: authetication error"));
    // The queued call still runs.
    QVERIFY(finished.wait());
    QCOMPARE(m_service.received("GET", "/second").size(), 1);
    QCOMPARE(finished.count(), 1);
}

void TestBaseApi::refusedConnectionIsConnectionProblem()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QVERIFY(ApiConstants::setApiUrl(QString("http://127.0.0.1:%1/v2").arg(port)));
    ProbeGet api;
    QSignalSpy failed(&api, &BaseAPI::error);
    enqueueApiRequest(&api);
    QVERIFY(failed.wait());
    QCOMPARE(api.statusCode(), -2);
    QCOMPARE(api.networkError(), int(QNetworkReply::ConnectionRefusedError));
    QVERIFY(!api.errorMessage().isEmpty());
    QVERIFY(api.errorName().isEmpty());
    QVERIFY(api.isConnectionError());
}

void TestBaseApi::silenceTimesOut()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/probe", silent));
    ProbeGet api;
    api.setTimeoutInterval(400);
    QSignalSpy failed(&api, &BaseAPI::error);
    QElapsedTimer t;
    t.start();
    enqueueApiRequest(&api);
    QVERIFY(failed.wait(30000));
    logFigure("400 ms of silence reported after", t.elapsed());
    QVERIFY2(t.elapsed() >= 350, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(api.networkError(), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(api.statusCode(), -2);
    QVERIFY(api.isConnectionError());
    QVERIFY(!api.isBusy());
    QVERIFY(m_log().contains("sendRequest(): request timeout"));
}

void TestBaseApi::brokenReplies()
{
    // Headers and part of the body, then silence: the time-out reports the status seen.
    Reply stall = Reply::withBody(200, QByteArray(5000, 'x'));
    stall.stallAfterBytes = 100;
    QVERIFY(m_service.script("GET", "/stall", stall));
    // The connection closed without an answer.
    Reply drop;
    drop.destroy = true;
    QVERIFY(m_service.script("GET", "/drop", drop));

    ProbeGet api;
    api.setTimeoutInterval(400);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("/stall"));
    QVERIFY(failed.wait(5000));
    QCOMPARE(api.statusCode(), 200);
    QCOMPARE(api.networkError(), int(QNetworkReply::OperationCanceledError));
    QVERIFY(api.isConnectionError());

    enqueueApiRequest(&api, QString("/drop"));
    QVERIFY(failed.wait(5000));
    QCOMPARE(api.statusCode(), -2);
    QCOMPARE(api.networkError(), int(QNetworkReply::RemoteHostClosedError));
    QVERIFY(api.isConnectionError());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(api.parsed, 0);
}

void TestBaseApi::hugeBodyIsReadWhole()
{
    Reply huge;
    huge.fillBytes = 24 * 1024 * 1024;
    QVERIFY(m_service.script("GET", "/probe", huge));
    ProbeGet api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QElapsedTimer t;
    t.start();
    QVERIFY(finished.wait(60000));
    logFigure("24 MB body read in", t.elapsed());
    QCOMPARE(api.lastBody.size(), 24 * 1024 * 1024);
}

void TestBaseApi::tricklingBodyDoesNotTimeOut()
{
    Reply slow;
    slow.trickleBytes = 30000;
    slow.trickleMs = 2000;
    slow.trickleChunks = 20;
    QVERIFY(m_service.script("GET", "/probe", slow));
    ProbeGet api;
    api.setTimeoutInterval(500); // far less than the whole download, more than each gap
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy progress(&api, &BaseAPI::downloadProgress);
    QElapsedTimer t;
    t.start();
    enqueueApiRequest(&api);
    QVERIFY(finished.wait(30000));
    logFigure("2000 ms trickle finished after", t.elapsed());
    QVERIFY(t.elapsed() >= 1500); // so it outlasted the time-out several times
    QCOMPARE(failed.count(), 0);
    QCOMPARE(api.lastBody.size(), 30000);
    QVERIFY(progress.count() > 2);
}

void TestBaseApi::realIntervalSilence()
{
    // The real interval: a silent call ends after 8 s, and the silent call queued
    // behind it runs at once, busy, with 8 s of its own.
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/probe", silent));
    QVERIFY(m_service.script("GET", "/queued", silent));
    ProbeGet api;
    QCOMPARE(api.timeoutInterval(), 8000);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy started(&api, &BaseAPI::started);
    QElapsedTimer t;
    t.start();
    QVERIFY(enqueueApiRequest(&api));
    QVERIFY(!enqueueApiRequest(&api, QString("/queued")));
    QVERIFY(failed.wait(60000));
    const qint64 first = t.elapsed();
    logFigure("8000 ms of silence reported after", first);
    QVERIFY2(first >= 7900,
             qPrintable(QString("%1 ms, error %2").arg(first).arg(api.networkError())));
    QCOMPARE(api.networkError(), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(started.count(), 2);
    QVERIFY(api.isBusy());

    QVERIFY(failed.wait(60000));
    const qint64 second = t.elapsed() - first;
    logFigure("queued call's 8000 ms of silence reported after", second);
    QVERIFY2(second >= 7900, qPrintable(QString::number(second)));
    QCOMPARE(failed.count(), 2);
    QVERIFY(!api.isBusy());
    QCOMPARE(m_service.received("GET", "/queued").size(), 1);
}

void TestBaseApi::queueSendsInOrderWithCopiedArguments()
{
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 150;
    for (const char *p : {"/q1", "/q2", "/q3", "/q4"})
        QVERIFY(m_service.script("POST", p, slow));
    ProbePost api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    QByteArray data = "first";
    QString path = "/q1";
    QVERIFY(enqueueApiRequest(&api, path, data));
    m_log().clear();
    for (int i = 2; i <= 4; ++i) {
        path = QString("/q%1").arg(i);
        data = "body " + QByteArray::number(i);
        QVERIFY(!enqueueApiRequest(&api, path, data));
    }
    path = "/changed";
    data = "changed";
    QCOMPARE(api.queuedCalls(), 3);
    QVERIFY(m_log().contains("ProbePost is busy, queueing api call..."));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, 5000);
    const auto all = m_service.received();
    QCOMPARE(all.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(all.at(i).apiPath, QString("/q%1").arg(i + 1));
    QCOMPARE(all.at(0).body, QByteArray("first"));
    QCOMPARE(all.at(3).body, QByteArray("body 4"));
    QCOMPARE(api.queuedCalls(), 0);
}

void TestBaseApi::queueMovesOnAfterFailureAndTimeout()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/stuck", silent));
    QVERIFY(m_service.script("GET", "/fails", Reply::withBody(404, "no")));
    QVERIFY(m_service.script("GET", "/ok", Reply::withJson(200, QJsonObject())));
    ProbeGet api;
    api.setTimeoutInterval(300);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("/stuck"));
    enqueueApiRequest(&api, QString("/fails"));
    enqueueApiRequest(&api, QString("/ok"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/ok").size(), 1, 5000);
    QCOMPARE(m_service.received().size(), 3);
}

// An ask without parameters repeats the last queued call: while one waits, it adds none;
// the call in flight answers it too, unless that call was sent for another company.
void TestBaseApi::repeatedAskJoinsTheQueuedCall()
{
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 200;
    QVERIFY(m_service.script("GET", "/first", slow));
    QVERIFY(m_service.script("GET", "/second", slow));
    Options *options = Globals::instance()->options();
    const QString uid = options->companyUid();
    const auto restore = qScopeGuard([options, uid] { options->setCompanyUid(uid); });
    options->setCompanyUid("company-a");
    ProbeGet api;
    api.path = "/first";
    QSignalSpy finished(&api, &BaseAPI::finished);
    api.enqueue(); // idle: at once
    api.enqueue(); // in flight for this company: that call answers it
    QCOMPARE(api.queuedCalls(), 0);
    options->setCompanyUid("company-b");
    api.enqueue(); // in flight for another company: queued
    QCOMPARE(api.queuedCalls(), 1);
    api.enqueue();
    api.enqueue();
    QCOMPARE(api.queuedCalls(), 1);
    QVERIFY(!enqueueApiRequest(&api, QString("/second")));
    api.enqueue(); // would send "/second" again
    QCOMPARE(api.queuedCalls(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 5000);
    QTest::qWait(300);
    QCOMPARE(finished.count(), 3);
    const auto first = m_service.received("GET", "/first");
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).header("client-company"), QByteArray("company-a"));
    QCOMPARE(first.at(1).header("client-company"), QByteArray("company-b"));
    QCOMPARE(m_service.received("GET", "/second").size(), 1);
}

// Parameters set on the object since the call in flight make the next ask a call of its
// own: a read of another address, and any write.
void TestBaseApi::changedAskIsNotJoined()
{
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 200;
    for (const char *path : {"/first", "/other"})
        QVERIFY(m_service.script("GET", path, slow));
    QVERIFY(m_service.script("PUT", "/probe", slow));
    ProbeGet get;
    get.path = "/first";
    get.enqueue();
    get.path = "/other";
    get.enqueue();
    QCOMPARE(get.queuedCalls(), 1);
    ProbePut put;
    put.data = R"({"note": "a"})";
    put.enqueue();
    put.data = R"({"note": "b"})";
    put.enqueue();
    QCOMPARE(put.queuedCalls(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/other").size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/probe").size(), 2, 5000);
    QCOMPARE(m_service.received("GET", "/first").size(), 1);
    const auto puts = m_service.received("PUT", "/probe");
    QCOMPARE(puts.at(0).body, QByteArray(R"({"note": "a"})"));
    QCOMPARE(puts.at(1).body, QByteArray(R"({"note": "b"})"));
    QTRY_VERIFY_WITH_TIMEOUT(!get.isBusy() && !put.isBusy(), 5000);
}

void TestBaseApi::destroyedObjectDropsQueue()
{
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 200;
    QVERIFY(m_service.script("GET", "/first", slow));
    auto *api = new ProbeGet;
    QSignalSpy finished(api, &BaseAPI::finished);
    enqueueApiRequest(api, QString("/first"));
    enqueueApiRequest(api, QString("/never"));
    delete api;
    QTest::qWait(500);
    QCOMPARE(m_service.received("GET", "/first").size(), 1);
    QCOMPARE(m_service.received("GET", "/never").size(), 0);
    QCOMPARE(finished.count(), 0);
}

void TestBaseApi::abortWithoutReplyChangesNothing()
{
    ProbeGet api;
    api.abort();
    QVERIFY(!api.isBusy());
    QCOMPARE(api.statusCode(), -1);
    QCOMPARE(api.networkError(), 0);
}

void TestBaseApi::serverClockAndCompanyStamp()
{
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
    const qint64 base = options()->companyUpdated();
    QVERIFY(m_service.script(
        "GET", "/clock",
        Reply::withJson(200, QJsonObject(),
                        {{"Company-Current-Date", ahead.toString(Qt::ISODate).toLatin1()},
                         {"Company-Updated", QByteArray::number(base + 100)}})));
    ProbeGet api;
    api.paging = false;
    QSignalSpy reload(options(), &Options::companyHasToBeUpdated);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("/clock"));
    QVERIFY(finished.wait());
    QVERIFY(qAbs(options()->serverTimeDifference() - 3600) <= 3);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(options()->companyUpdated(), base + 100);

    // Unusable values change nothing.
    const QList<QByteArray> stamps{"0", "abc", "", "-5", QByteArray::number(base + 100)};
    const QList<QByteArray> dates{"", "yesterday", "2024-13-45T99:00:00Z", "", ""};
    for (int i = 0; i < stamps.size(); ++i) {
        StandInService::Headers h;
        if (!stamps[i].isEmpty())
            h.append({"Company-Updated", stamps[i]});
        if (!dates[i].isEmpty())
            h.append({"Company-Current-Date", dates[i]});
        QVERIFY(m_service.script("GET", "/clock", Reply::withJson(200, QJsonObject(), h)));
        enqueueApiRequest(&api, QString("/clock"));
        QVERIFY(finished.wait());
        QVERIFY2(qAbs(options()->serverTimeDifference() - 3600) <= 3, stamps[i]);
        QCOMPARE(reload.count(), 1);
        QCOMPARE(options()->companyUpdated(), base + 100);
    }
    QCOMPARE(BaseAPI::serverTimeDifference("", QDateTime::currentDateTimeUtc(), nullptr), false);
}

void TestBaseApi::paging()
{
    ProbeGet api;
    api.setPaginated(true);
    QCOMPARE(api.perPage(), 20);
    QCOMPARE(api.currentPage(), 1);
    QVERIFY(m_service.script("GET", "/probe",
                             Reply::withJson(200, QJsonObject(),
                                             {{"X-Pagination-Total-Count", "45"},
                                              {"X-Pagination-Page-Count", "3"},
                                              {"X-Pagination-Current-Page", "1"},
                                              {"X-Pagination-Per-Page", "20"}})));
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    QCOMPARE(api.totalCount(), 45);
    QCOMPARE(api.pageCount(), 3);
    QCOMPARE(api.currentPage(), 1);
    QVERIFY(api.hasMore());

    // The last page: no more after it, and no paging headers keep the values.
    QVERIFY(m_service.script("GET", "/probe",
                             Reply::withJson(200, QJsonObject(),
                                             {{"X-Pagination-Total-Count", "45"},
                                              {"X-Pagination-Page-Count", "3"},
                                              {"X-Pagination-Current-Page", "3"},
                                              {"X-Pagination-Per-Page", "abc"}})));
    api.setCurrentPage(2);
    api.requestNextPage();
    QVERIFY(finished.wait());
    QVERIFY(!api.hasMore());
    QCOMPARE(api.currentPage(), 3);
    QCOMPARE(api.perPage(), 20); // a page size that is not a number is not taken

    QSignalSpy started(&api, &BaseAPI::started);
    api.requestNextPage();
    QCOMPARE(started.count(), 0);

    enqueueApiRequest(&api); // the current page again
    QVERIFY(finished.wait());
    QCOMPARE(api.pageCount(), 3); // default reply has no paging headers
    api.requestPreviousPage();
    QVERIFY(finished.wait());
    api.requestFirstPage();
    QVERIFY(finished.wait());

    const auto got = m_service.received("GET", "/probe");
    QStringList pages;
    for (const auto &r : got)
        pages << r.query.queryItemValue("page") + "/" + r.query.queryItemValue("per-page");
    QCOMPARE(pages, QStringList({"1/20", "3/20", "3/20", "2/20", "1/20"}));
    QCOMPARE(api.currentPage(), 3);
}

void TestBaseApi::apiUrlRules_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://api.example.com/v2" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/v2" << true;
    QTest::newRow("http loopback range") << "http://127.0.0.2/v2" << true;
    QTest::newRow("http localhost") << "http://localhost:3000/v2" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:3000/v2" << true;
    QTest::newRow("http remote") << "http://api.example.com/v2" << false;
    QTest::newRow("http private") << "http://10.0.0.1/v2" << false;
    QTest::newRow("http localhost lookalike") << "http://localhost.example.com/v2" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/v2" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("user info") << "https://user:pw@api.example.com/v2" << false;
    QTest::newRow("no scheme") << "api.example.com/v2" << false;
    QTest::newRow("empty") << "" << false;
}

void TestBaseApi::apiUrlRules()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    const QString before = ApiConstants::apiUrl();
    QCOMPARE(ApiConstants::setApiUrl(url), allowed);
    QCOMPARE(ApiConstants::apiUrl(), allowed ? url : before);
}

void TestBaseApi::badApiUrlFromConfigIgnored()
{
    QVERIFY(QDir().mkpath(m_home.appDataDir()));
    QFile ini(m_home.appDataDir() + "/config.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\napi_url=http://api.example.com/v2/\n");
    ini.close();
    const QString before = ApiConstants::apiUrl();
    QVERIFY(!ApiConstants::readLocalConfig());
    QCOMPARE(ApiConstants::apiUrl(), before);

    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[General]\napi_url=https://other.example.com/v2/\n");
    ini.close();
    QVERIFY(ApiConstants::readLocalConfig());
    QCOMPARE(ApiConstants::apiUrl(), QString("https://other.example.com/v2"));
    QVERIFY(m_log().contains("readLocalConfig: using another API url: "));
    QVERIFY(QFile::remove(ini.fileName()));
}

TAVO_TEST_GUILESS_MAIN(TestBaseApi)
#include "tst_baseapi.moc"
