// The socket client against the real socket.io server of the stand-in service,
// over TLS with a test CA trusted in this process only.
#include "api/socketio.h"

#include "api/apiconstants.h"

#include "app/globals.h"
#include "settings/options.h"

#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>
#include "testmain.h"

#include <cstdio>
#include <memory>

namespace {

const QString kToken = QStringLiteral("tok &+=%/?#\u00e9-secret");

} // namespace

class TestSocketIO : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connectionUrl_data();
    void connectionUrl();
    void addressFromConfigIni();
    void plainLoopbackAddressUsesWs();
    void credentialsFromSessionOptions();
    void connectsWithTokenAndUid();
    void connectAgainReplacesConnection();
    void receivesEvents_data();
    void receivesEvents();
    void badFramesAreIgnored();
    void oversizedFrameReopens();
    void sendsEvents();
    void sendWithoutConnectionIsDropped();
    void keepsAlivePastSeveralPings();
    void productionPingFloor();
    void reopensWhenPongsStop();
    void reconnectsAfterServerDrop();
    void disconnectReallyCloses();
    void disconnectStopsRetries();
    void companySwitchReopensWithTheNewUid();
    void switchBackAndForthEndsWithOneConnection_data();
    void switchBackAndForthEndsWithOneConnection();
    void reconnectWithoutChangeOrWishDoesNothing();
    void retryDelayDoubles();
    void errorLogRules();
    void untrustedCertificateRefused();
    void reconnectsAfterServerRestart();

private:
    std::unique_ptr<SocketIO> makeClient(const QString &address = QString());
    bool connectClient(SocketIO &client, int pingTimeout = scaledMs(300));
    QJsonArray connectionsOf(const QString &uid);
    bool startService();

    std::unique_ptr<TestHome> m_home;
    TestCa m_ca;
    StandInService m_service;
    QString m_token = kToken;
    QString m_uid = QStringLiteral("company 1/\u00fc");
};

void TestSocketIO::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    MessageCapture::install();
    QString error;
    QVERIFY2(m_ca.create(&error), qPrintable(error));
    m_ca.trustInProcess();
    QVERIFY(startService());
}

bool TestSocketIO::startService()
{
    QString error;
    if (!m_service.start(StandInService::Transport::Tls, m_ca.serverCertFile(),
                         m_ca.serverKeyFile(), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Short Engine.IO timing, so several ping rounds fit in a second or two.
    return m_service.socketConfig(300, scaledMs(300));
}

void TestSocketIO::init()
{
    if (!m_service.isRunning())
        QVERIFY(startService());
    m_token = kToken;
    m_uid = QStringLiteral("company 1/\u00fc");
    m_service.control("POST", "/__control/socket/reset", QJsonObject{});
}

void TestSocketIO::cleanup()
{
    if (m_service.isRunning()) {
        m_service.socketSilence(false);
        m_service.socketConfig(300, scaledMs(300));
    }
}

void TestSocketIO::cleanupTestCase()
{
    m_service.stop();
    Globals::instance()->shutdown();
    MessageCapture::uninstall();
    // The token never reaches a log line, in any spelling.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kToken));
    for (const QString &m : MessageCapture::messages()) {
        QVERIFY2(!m.contains(kToken) && !m.contains(encoded) && !m.contains("-secret"),
                 qPrintable(m));
    }
    m_home.reset();
}

std::unique_ptr<SocketIO> TestSocketIO::makeClient(const QString &address)
{
    auto client = std::make_unique<SocketIO>();
    client->setServerAddress(address.isEmpty() ? m_service.origin() : address);
    client->setCredentialsSource([this] { return SocketIO::Credentials{m_token, m_uid}; });
    client->setMinimumPingInterval(100);
    client->setRetryDelays(50, 400);
    return client;
}

bool TestSocketIO::connectClient(SocketIO &client, int pingTimeout)
{
    QSignalSpy connected(&client, &SocketIO::socketConnected);
    client.connect();
    // Connected, and the open packet has set the ping cycle.
    return QTest::qWaitFor(
               [&] { return connected.count() >= 1 && client.pingTimeout() == pingTimeout; },
               scaledMs(5000)) &&
           client.isConnected();
}

QJsonArray TestSocketIO::connectionsOf(const QString &uid)
{
    QJsonArray out;
    for (const QJsonValue &c : m_service.socketLog().value("connections").toArray()) {
        if (c.toObject().value("uid").toString() == uid)
            out.append(c);
    }
    return out;
}

void TestSocketIO::connectionUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("url");

    QTest::newRow("https with port") << "https://sock.tavo.example:8443"
                                     << "abc"
                                     << "u1"
                                     << "wss://sock.tavo.example:8443/socket.io/"
                                        "?token=abc&uid=u1&transport=websocket";
    QTest::newRow("http to loopback gives ws")
        << "http://127.0.0.1:3000"
        << "abc"
        << "u1"
        << "ws://127.0.0.1:3000/socket.io/?token=abc&uid=u1&transport=websocket";
    QTest::newRow("http to localhost gives ws")
        << "http://localhost:3000/"
        << "a"
        << "b"
        << "ws://localhost:3000/socket.io/?token=a&uid=b&transport=websocket";
    QTest::newRow("http to another host keeps wss")
        << "http://sock.tavo.example:3000"
        << "a"
        << "b"
        << "wss://sock.tavo.example:3000/socket.io/?token=a&uid=b&transport=websocket";
    QTest::newRow("http to a private address keeps wss")
        << "http://10.0.0.1:3000"
        << "a"
        << "b"
        << "wss://10.0.0.1:3000/socket.io/?token=a&uid=b&transport=websocket";
    QTest::newRow("other scheme to loopback keeps wss")
        << "ftp://127.0.0.1:3000"
        << "a"
        << "b"
        << "wss://127.0.0.1:3000/socket.io/?token=a&uid=b&transport=websocket";
    QTest::newRow("host only") << "sock.tavo.example"
                               << ""
                               << ""
                               << "wss://sock.tavo.example/socket.io/"
                                  "?token=&uid=&transport=websocket";
    QTest::newRow("path and trailing slash dropped")
        << "https://sock.tavo.example/some/path/"
        << "a"
        << "b"
        << "wss://sock.tavo.example/socket.io/?token=a&uid=b&transport=websocket";
    QTest::newRow("query values percent-encoded")
        << "https://h.tavo.example"
        << "a b&c+d=e%f/?#\u00e9"
        << "x&transport=polling"
        << "wss://h.tavo.example/socket.io/?token=a%20b%26c%2Bd%3De%25f%2F%3F%23%C3%A9"
           "&uid=x%26transport%3Dpolling&transport=websocket";
}

void TestSocketIO::connectionUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, token);
    QFETCH(QString, uid);
    QFETCH(QString, url);

    SocketIO client;
    client.setServerAddress(address);
    client.setCredentialsSource([&] { return SocketIO::Credentials{token, uid}; });
    QCOMPARE(client.connectionUrl().toString(QUrl::FullyEncoded), url);
}

void TestSocketIO::addressFromConfigIni()
{
    SocketIO builtIn;
    QCOMPARE(builtIn.serverAddress(), ApiConstants::builtInSocketUrl());
    QCOMPARE(builtIn.connectionUrl().scheme(), QStringLiteral("wss"));
    QCOMPARE(builtIn.connectionUrl().host(), "socket." + ApiConstants::serviceDomain());

    QDir().mkpath(m_home->appDataDir());
    const QString ini = m_home->appDataDir() + "/config.ini";
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("socket_url", QString("https://127.0.0.1:%1/").arg(m_service.port()));
    }
    const int logged = MessageCapture::count("readLocalConfig: using another SOCKET url: ");
    QVERIFY(ApiConstants::readLocalConfig());
    QCOMPARE(MessageCapture::count("readLocalConfig: using another SOCKET url: "), logged + 1);
    QCOMPARE(MessageCapture::count(
                 QString("SOCKET url:  \"https://127.0.0.1:%1\"").arg(m_service.port())),
             1);
    SocketIO client;
    client.setCredentialsSource([this] { return SocketIO::Credentials{m_token, m_uid}; });
    client.setMinimumPingInterval(100);
    QCOMPARE(client.serverAddress(), QString("https://127.0.0.1:%1").arg(m_service.port()));
    QCOMPARE(client.connectionUrl().scheme(), QStringLiteral("wss"));
    QCOMPARE(client.connectionUrl().port(), m_service.port());
    QVERIFY(connectClient(client));
    client.disconnect();

    // A value that names no host is ignored; user info never reaches the log.
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("socket_url", "https://:8443/");
    }
    QVERIFY(!ApiConstants::readLocalConfig());
    QCOMPARE(ApiConstants::socketUrl(), QString("https://127.0.0.1:%1").arg(m_service.port()));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("socket_url", "https://ann:pw-secret@sock2.tavo.example");
    }
    QVERIFY(ApiConstants::readLocalConfig());
    QCOMPARE(MessageCapture::count("SOCKET url:  \"https://sock2.tavo.example\""), 1);
    QCOMPARE(MessageCapture::count("pw-secret"), 0);
    QFile::remove(ini);
    QVERIFY(ApiConstants::setSocketUrl(ApiConstants::builtInSocketUrl()));
}

// On loopback the program can reach a plain stand-in (no certificate to trust).
void TestSocketIO::plainLoopbackAddressUsesWs()
{
    StandInService plain;
    QString error;
    QVERIFY2(plain.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(plain.socketConfig(300, scaledMs(300)));
    auto client = makeClient(plain.origin());
    QCOMPARE(client->connectionUrl().scheme(), QStringLiteral("ws"));
    QVERIFY(connectClient(*client));
    QCOMPARE(plain.socketLog().value("connections").toArray().size(), 1);
    client->disconnect();
}

void TestSocketIO::credentialsFromSessionOptions()
{
    // Without a source of its own the client reads the session options at
    // each opening (sign-out and a company change, then a new uid).
    Options *options = Globals::instance()->options();
    options->token().set(QStringLiteral("session tok&1"));
    options->setCompanyUid(QStringLiteral("uid/7"));
    SocketIO client;
    client.setServerAddress("https://h.tavo.example");
    QCOMPARE(client.connectionUrl().toString(QUrl::FullyEncoded),
             QStringLiteral("wss://h.tavo.example/socket.io/"
                            "?token=session%20tok%261&uid=uid%2F7&transport=websocket"));
    options->token().remove();
    options->setCompanyUid(QStringLiteral("uid-8"));
    QCOMPARE(client.connectionUrl().toString(QUrl::FullyEncoded),
             QStringLiteral("wss://h.tavo.example/socket.io/"
                            "?token=&uid=uid-8&transport=websocket"));
}

void TestSocketIO::connectsWithTokenAndUid()
{
    auto client = makeClient();
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QVERIFY(!client->isConnected());
    QVERIFY(connectClient(*client));
    QCOMPARE(client->pingInterval(), 300);
    QCOMPARE(closed.count(), 0);

    const QJsonArray conns = connectionsOf(m_uid);
    QCOMPARE(conns.size(), 1);
    const QJsonObject c = conns.first().toObject();
    QCOMPARE(c.value("token").toString(), kToken);
    QCOMPARE(c.value("transport").toString(), QStringLiteral("websocket"));
    QVERIFY(c.value("eio").isNull()); // Engine.IO 3: no EIO item
    QCOMPARE(c.value("query").toObject().keys(), (QStringList{"token", "transport", "uid"}));
    QVERIFY(MessageCapture::count("web socket connected\n\n") >= 1);
}

void TestSocketIO::connectAgainReplacesConnection()
{
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    client->connect();
    QCOMPARE(closed.count(), 1);
    QTRY_COMPARE(connected.count(), 1);
    QTRY_VERIFY([&] {
        const QJsonArray conns = connectionsOf(m_uid);
        return conns.size() == 2 && !conns.at(0).toObject().value("disconnectedAt").isNull() &&
               conns.at(1).toObject().value("disconnectedAt").isNull();
    }());
}

void TestSocketIO::receivesEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("data"); // JSON; empty: no data
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("args"); // empty with count -1: must not fire
    QTest::addColumn<int>("count");

    QTest::newRow("change_online")
        << "change_online"
        << R"({"id_user":7,"is_online":true,"is_timer_online":1,"dta_activity":"2024-05-01 10:00:00"})"
        << QByteArray(SIGNAL(userChangeOnline(int64_t, bool, bool, QString)))
        << QVariantList{7, false, true, QStringLiteral("2024-05-01 10:00:00")} << 1;
    QTest::newRow("change_online online")
        << "change_online"
        << R"({"id_user":8,"is_online":1,"is_timer_online":0})"
        << QByteArray(SIGNAL(userChangeOnline(int64_t, bool, bool, QString)))
        << QVariantList{8, true, false, QString()} << 1;
    QTest::newRow("typing comment")
        << "typing"
        << R"({"type":"comment","id_issue":5,"user":{"id":3,"name":"Ann","avatar_url":""}})"
        << QByteArray(SIGNAL(typingComment(int64_t, QString)))
        << QVariantList{5, QStringLiteral("Ann")} << 1;
    QTest::newRow("typing other type")
        << "typing"
        << R"({"type":"chat","id_issue":5,"user":{"name":"Ann"}})"
        << QByteArray(SIGNAL(typingComment(int64_t, QString))) << QVariantList{} << 0;
    QTest::newRow("instant_screen_request")
        << "instant_screen_request"
        << "{}" << QByteArray(SIGNAL(instantScreenRequested())) << QVariantList{} << 1;
    QTest::newRow("new_issue_comment")
        << "new_issue_comment"
        << R"({"id_comment":101,"id_issue":12,"is_end_list":true})"
        << QByteArray(SIGNAL(newIssueCommentRequested(int64_t, int64_t, bool)))
        << QVariantList{101, 12, true} << 1;
    QTest::newRow("dashboard_event")
        << "dashboard_event"
        << "{}" << QByteArray(SIGNAL(dashboardEvent())) << QVariantList{} << 1;
    QTest::newRow("dashboard_event without data")
        << "dashboard_event"
        << "" << QByteArray(SIGNAL(dashboardEvent())) << QVariantList{} << 0;
    QTest::newRow("dashboard_event_read")
        << "dashboard_event_read"
        << "{}" << QByteArray(SIGNAL(dashboardEventRead())) << QVariantList{} << 1;
    QTest::newRow("project_changed")
        << "project_changed"
        << R"({"id_project":3})" << QByteArray(SIGNAL(projectChanged())) << QVariantList{} << 1;
    QTest::newRow("user_activated")
        << "user_activated"
        << "{}" << QByteArray(SIGNAL(userActivated())) << QVariantList{} << 1;
}

void TestSocketIO::receivesEvents()
{
    QFETCH(QString, event);
    QFETCH(QString, data);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, args);
    QFETCH(int, count);

    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy spy(client.get(), signal.constData());
    QVERIFY(spy.isValid());
    // A marker event after the one under test tells when the first has arrived.
    const bool markerIsProject = event == QLatin1String("user_activated");
    QSignalSpy marker(client.get(),
                      markerIsProject ? SIGNAL(projectChanged()) : SIGNAL(userActivated()));

    const QJsonValue payload = data.isEmpty()
                                   ? QJsonValue(QJsonValue::Undefined)
                                   : QJsonValue(QJsonDocument::fromJson(data.toUtf8()).object());
    QVERIFY(m_service.socketEmit(event, payload, m_uid));
    QVERIFY(m_service.socketEmit(markerIsProject ? "project_changed" : "user_activated",
                                 QJsonObject{}, m_uid));
    QTRY_VERIFY(marker.count() >= 1);

    QCOMPARE(spy.count(), count);
    if (count == 1) {
        const QList<QVariant> got = spy.first();
        QCOMPARE(got.size(), args.size());
        for (int i = 0; i < args.size(); ++i) {
            if (args.at(i).type() == QVariant::Int)
                QCOMPARE(got.at(i).toLongLong(), args.at(i).toLongLong());
            else
                QCOMPARE(got.at(i), args.at(i));
        }
    }
}

void TestSocketIO::badFramesAreIgnored()
{
    // A long ping time-out: a slow machine may take a while over the big frame.
    QVERIFY(m_service.socketConfig(300, 10000));
    auto client = makeClient();
    QVERIFY(connectClient(*client, 10000));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy online(client.get(), &SocketIO::userChangeOnline);
    QSignalSpy projects(client.get(), &SocketIO::projectChanged);

    const QStringList frames{
        "",
        "42[",
        "0{",
        "0{\"pingInterval\":",
        "42[\"change_online\"",
        "]][[",
        "\xff\xfe",
        R"(42["change_online",{"id_user":"x","is_online":"1","dta_activity":[]}])",
        "42[\"dashboard_event\"," + QString(3 * 1024 * 1024, QLatin1Char('[')),
    };
    for (const QString &f : frames)
        QVERIFY(m_service.socketRaw(f, m_uid));
    QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}, m_uid));
    QTRY_COMPARE(projects.count(), 1);

    QCOMPARE(online.count(), 1); // the wrongly typed one, with defaults
    QCOMPARE(online.first().at(0).toLongLong(), 0);
    QCOMPARE(online.first().at(1).toBool(), false);
    QCOMPARE(online.first().at(3).toString(), QString());
    QVERIFY(client->isConnected());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(client->pingInterval(), 300);
}

void TestSocketIO::oversizedFrameReopens()
{
    // A long ping time-out here, so only the size limit can end the connection.
    QVERIFY(m_service.socketConfig(300, 10000));
    auto client = makeClient();
    QVERIFY(connectClient(*client, 10000));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    QSignalSpy online(client.get(), &SocketIO::userChangeOnline);
    const QString big = QStringLiteral("42[\"change_online\",{\"dta_activity\":\"") +
                        QString(17 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("\"}]");
    QVERIFY(m_service.socketRaw(big, m_uid));
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() >= 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 1 && client->isConnected(), 5000);
    // Refused before it was read: the event never came through.
    QCOMPARE(online.count(), 0);
}

void TestSocketIO::sendsEvents()
{
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    client->sendActivity(true);
    client->sendTyping(3, "Ann", "https://a.tavo.example/ann.png", 9, "comment");
    client->sendInstantScreenDone(5000000001LL, 7);

    QJsonArray events;
    QTRY_VERIFY((events = m_service.socketLog().value("events").toArray()).size() >= 3);
    QCOMPARE(events.size(), 3);
    auto check = [&](int i, const char *name, const QJsonObject &data) {
        const QJsonObject e = events.at(i).toObject();
        QCOMPARE(e.value("uid").toString(), m_uid);
        QCOMPARE(e.value("event").toString(), QString(name));
        QCOMPARE(e.value("data").toObject(), data);
    };
    check(0, "activity", QJsonObject{{"is_active", true}});
    check(1, "typing",
          QJsonObject{{"user", QJsonObject{{"id", 3},
                                           {"name", "Ann"},
                                           {"avatar_url", "https://a.tavo.example/ann.png"}}},
                      {"id_issue", 9},
                      {"type", "comment"}});
    check(2, "instant_screen_done",
          QJsonObject{{"id_recipients", QJsonArray{7}},
                      {"data", QJsonObject{{"id_screen", 5000000001LL}}}});
}

void TestSocketIO::sendWithoutConnectionIsDropped()
{
    auto client = makeClient();
    client->sendActivity(true);
    client->sendTyping(1, "a", "b", 2, "comment");
    client->sendInstantScreenDone(1, 2);
    QVERIFY(!client->isConnected());

    // After a disconnection too; then a new connection sends normally.
    QVERIFY(connectClient(*client));
    client->disconnect();
    client->sendActivity(false);
    QVERIFY(connectClient(*client));
    client->sendActivity(true);
    QJsonArray events;
    QTRY_VERIFY((events = m_service.socketLog().value("events").toArray()).size() >= 1);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).toObject().value("data").toObject().value("is_active").toBool(), true);
}

void TestSocketIO::keepsAlivePastSeveralPings()
{
    // The server drops a protocol-3 client that does not ping within
    // pingInterval + pingTimeout (600 ms here).
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QTest::qWait(2000);
    QCOMPARE(closed.count(), 0);
    QVERIFY(client->isConnected());
    const QJsonArray conns = connectionsOf(m_uid);
    QCOMPARE(conns.size(), 1);
    QVERIFY(conns.at(0).toObject().value("disconnectedAt").isNull());
    QVERIFY2(conns.at(0).toObject().value("pings").toInt() >= 4,
             qPrintable(QString::number(conns.at(0).toObject().value("pings").toInt())));
}

// The production floor, not scaled down: a server ping interval below 1000 ms
// counts as 1000 ms.
void TestSocketIO::productionPingFloor()
{
    // The server waits 200 + 2500 ms for a ping, so a client pinging every
    // second keeps the connection.
    QVERIFY(m_service.socketConfig(200, 2500));
    SocketIO client;
    client.setServerAddress(m_service.origin());
    client.setCredentialsSource([this] { return SocketIO::Credentials{m_token, m_uid}; });
    QVERIFY(connectClient(client, 2500));
    QCOMPARE(client.pingInterval(), 1000);
    QCOMPARE(client.pingTimeout(), 2500);

    auto *pingTimer = client.findChild<QTimer *>("pingTimer");
    QVERIFY(pingTimer);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> pingTimes;
    QObject::connect(pingTimer, &QTimer::timeout, [&] { pingTimes << clock.elapsed(); });
    QTRY_VERIFY_WITH_TIMEOUT(pingTimes.size() >= 3, 20000);
    QSignalSpy closed(&client, &SocketIO::socketClosed);
    for (int i = 1; i < pingTimes.size(); ++i)
        std::fprintf(stderr, "figure: ping gap %d: %lld ms\n", i,
                     static_cast<long long>(pingTimes.at(i) - pingTimes.at(i - 1)));
    // A repeating timer keeps its schedule, so one late round makes the next gap
    // short; the span over all rounds shows the interval. A coarse timer may fire up
    // to 5 % early; a lower floor would give far shorter spans.
    QCOMPARE(pingTimer->interval(), 1000);
    const qint64 span = pingTimes.last() - pingTimes.first();
    QVERIFY2(span >= 940 * (pingTimes.size() - 1), qPrintable(QString::number(span)));
    QVERIFY(client.isConnected());
    QCOMPARE(closed.count(), 0);
    const QJsonArray conns = connectionsOf(m_uid);
    QCOMPARE(conns.size(), 1);
    QVERIFY(conns.at(0).toObject().value("pings").toInt() >= 2);
    client.disconnect();
}

void TestSocketIO::reopensWhenPongsStop()
{
    // The server still hears the pings (so it keeps the connection) but stops
    // answering: only the client's own time-out can notice.
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    QVERIFY(m_service.socketSilence(true));
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() >= 1, 3000);
    QVERIFY(m_service.socketSilence(false));
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 1 && client->isConnected(), 3000);

    QTRY_VERIFY([&] {
        const QJsonArray conns = connectionsOf(m_uid);
        return conns.size() >= 2 &&
               conns.at(0).toObject().value("reason").toString() == "transport close" &&
               conns.last().toObject().value("disconnectedAt").isNull();
    }());
}

void TestSocketIO::reconnectsAfterServerDrop()
{
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    QVERIFY(m_service.socketDrop());
    QTRY_COMPARE(closed.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1 && client->isConnected(), 3000);
    const QJsonArray conns = connectionsOf(m_uid);
    QCOMPARE(conns.size(), 2);
    QCOMPARE(conns.at(0).toObject().value("reason").toString(),
             QStringLiteral("server namespace disconnect"));
}

void TestSocketIO::disconnectReallyCloses()
{
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    client->disconnect();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!client->isConnected());
    const QList<QTimer *> timers =
        client->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 4);
    for (QTimer *t : timers)
        QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    QTRY_VERIFY(!connectionsOf(m_uid).at(0).toObject().value("disconnectedAt").isNull());

    // Longer than a ping round and a retry: nothing reopens.
    QTest::qWait(800);
    QCOMPARE(connectionsOf(m_uid).size(), 1);
    QCOMPARE(closed.count(), 1);

    // Sign-in to another company: the new connection carries the new uid.
    const QString oldUid = m_uid;
    m_uid = QStringLiteral("company-2");
    QVERIFY(connectClient(*client));
    QCOMPARE(connectionsOf(m_uid).size(), 1);
    QCOMPARE(connectionsOf(oldUid).size(), 1);
}

void TestSocketIO::disconnectStopsRetries()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    auto client = makeClient(QString("https://127.0.0.1:%1").arg(closedPort));
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    const int before = MessageCapture::count("web socket error");
    client->connect();
    QTRY_VERIFY(MessageCapture::count("web socket error") >= before + 2);
    client->disconnect();
    const int after = MessageCapture::count("web socket error");
    const QList<QTimer *> timers =
        client->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 4);
    for (QTimer *t : timers)
        QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    QTest::qWait(500);
    QCOMPARE(MessageCapture::count("web socket error"), after);
    QCOMPARE(connected.count(), 0);
}

void TestSocketIO::companySwitchReopensWithTheNewUid()
{
    const QString oldUid = m_uid;
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy dashboard(client.get(), &SocketIO::dashboardEvent);
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);

    m_uid = QStringLiteral("company-b");
    client->reconnect();
    // The caller's own steps still see the connection; the old company's events
    // arriving from now on are not delivered.
    QVERIFY(client->isConnected());
    QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject{}, oldUid));
    QTRY_COMPARE(connected.count(), 1);
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(!connectionsOf(oldUid).at(0).toObject().value("disconnectedAt").isNull());
    QCOMPARE(connectionsOf(m_uid).size(), 1);
    QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject{}, oldUid));
    QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject{}, m_uid));
    QTRY_COMPARE(dashboard.count(), 1);
    QTest::qWait(100);
    QCOMPARE(dashboard.count(), 1);
}

void TestSocketIO::switchBackAndForthEndsWithOneConnection_data()
{
    QTest::addColumn<int>("switches");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("waitEachOpen");

    QTest::newRow("A, B, A, each opened") << 2 << 0 << true;
    QTest::newRow("A, B, A in one turn") << 2 << 0 << false;
    QTest::newRow("20 a second") << 20 << 50 << false;
}

void TestSocketIO::switchBackAndForthEndsWithOneConnection()
{
    QFETCH(int, switches);
    QFETCH(int, gapMs);
    QFETCH(bool, waitEachOpen);
    const QString a = QStringLiteral("company-a");
    const QString b = QStringLiteral("company-b");
    m_uid = a;
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy activated(client.get(), &SocketIO::userActivated);

    for (int i = 1; i <= switches; ++i) {
        m_uid = i % 2 ? b : a;
        QSignalSpy connected(client.get(), &SocketIO::socketConnected);
        client->reconnect();
        if (waitEachOpen)
            QTRY_COMPARE(connected.count(), 1);
        else if (gapMs > 0)
            QTest::qWait(gapMs);
    }
    QCOMPARE(m_uid, a);
    // One live connection, opened with the company shown last.
    auto live = [this] {
        QStringList uids;
        for (const QJsonValue &c : m_service.socketLog().value("connections").toArray()) {
            if (c.toObject().value("disconnectedAt").isNull())
                uids << c.toObject().value("uid").toString();
        }
        return uids;
    };
    QTRY_COMPARE(live(), QStringList{a});
    QTRY_VERIFY(client->isConnected());
    QTest::qWait(300);
    QCOMPARE(live(), QStringList{a});
    if (waitEachOpen) {
        QCOMPARE(connectionsOf(b).size(), 1);
        QCOMPARE(connectionsOf(a).size(), 2);
    }
    QVERIFY(m_service.socketEmit("user_activated", QJsonObject{}, a));
    QTRY_COMPARE(activated.count(), 1);
}

void TestSocketIO::reconnectWithoutChangeOrWishDoesNothing()
{
    auto client = makeClient();
    // Not connected yet: a company chosen before sign-in opens nothing.
    client->reconnect();
    QTest::qWait(200);
    QVERIFY(connectionsOf(m_uid).isEmpty());

    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    client->reconnect(); // the same company again
    QTest::qWait(200);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(connectionsOf(m_uid).size(), 1);

    client->disconnect();
    m_uid = QStringLiteral("company-b");
    client->reconnect(); // signed out
    QTest::qWait(200);
    QVERIFY(connectionsOf(m_uid).isEmpty());
    QVERIFY(!client->isConnected());
}

void TestSocketIO::retryDelayDoubles()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    auto client = makeClient(QString("https://127.0.0.1:%1").arg(closedPort));
    client->setRetryDelays(20, 160);
    auto *retry = client->findChild<QTimer *>("retryTimer");
    QVERIFY(retry);
    QList<int> delays;
    QObject::connect(retry, &QTimer::timeout, [&] { delays << retry->interval(); });
    client->connect();
    QTRY_VERIFY_WITH_TIMEOUT(delays.size() >= 6, 5000);
    QCOMPARE(delays.mid(0, 6), (QList<int>{20, 40, 80, 160, 160, 160}));

    // Once a connection is up, the delay starts again from the beginning.
    client->setServerAddress(m_service.origin());
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1 && client->pingTimeout() == scaledMs(300),
                             scaledMs(3000));
    delays.clear();
    QVERIFY(m_service.socketDrop());
    QTRY_VERIFY(delays.size() >= 1);
    QCOMPARE(delays.first(), 20);
    client->disconnect();
}

void TestSocketIO::errorLogRules()
{
    qRegisterMetaType<QAbstractSocket::SocketError>();
    auto client = makeClient();
    auto fail = [&](QAbstractSocket::SocketError e) {
        QVERIFY(QMetaObject::invokeMethod(client.get(), "onError", Qt::DirectConnection,
                                          Q_ARG(QAbstractSocket::SocketError, e),
                                          Q_ARG(QString, QStringLiteral("probe error"))));
    };
    const QString line = QStringLiteral("web socket error probe error");

    // Before any connection: host-not-found and network errors stay quiet,
    // others are always logged.
    int base = MessageCapture::count(line);
    fail(QAbstractSocket::HostNotFoundError);
    fail(QAbstractSocket::NetworkError);
    fail(QAbstractSocket::HostNotFoundError);
    QCOMPARE(MessageCapture::count(line), base);
    fail(QAbstractSocket::ConnectionRefusedError);
    fail(QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(MessageCapture::count(line), base + 2);
    QCOMPARE(MessageCapture::count(line + " " +
                                   QString::number(QAbstractSocket::ConnectionRefusedError)),
             2);

    // After a connection: the first such error is logged once.
    QVERIFY(connectClient(*client));
    base = MessageCapture::count(line);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    fail(QAbstractSocket::NetworkError);
    fail(QAbstractSocket::HostNotFoundError);
    fail(QAbstractSocket::NetworkError);
    QCOMPARE(MessageCapture::count(line), base + 1);

    // Each error schedules a reopening; after it the rule starts over.
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 1 && client->isConnected(), 3000);
    fail(QAbstractSocket::HostNotFoundError);
    QCOMPARE(MessageCapture::count(line), base + 2);
    client->disconnect();
}

void TestSocketIO::untrustedCertificateRefused()
{
    StandInService rogue;
    QString error;
    QVERIFY2(rogue.start(StandInService::Transport::Tls, m_ca.untrustedServerCertFile(),
                         m_ca.untrustedServerKeyFile(), &error),
             qPrintable(error));
    auto client = makeClient(rogue.origin());
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);
    const int refusedBefore = MessageCapture::count("SocketIO: certificate refused:");
    const int errorsBefore = MessageCapture::count("web socket error");
    client->connect();
    // Refused, reported, and tried again later; never connected.
    QTRY_VERIFY_WITH_TIMEOUT(
        MessageCapture::count("SocketIO: certificate refused:") >= refusedBefore + 2, 5000);
    QVERIFY(MessageCapture::count("web socket error") >= errorsBefore + 2);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!client->isConnected());
    QVERIFY(rogue.socketLog().value("connections").toArray().isEmpty());
    client->disconnect();
}

void TestSocketIO::reconnectsAfterServerRestart()
{
    auto client = makeClient();
    QVERIFY(connectClient(*client));
    QSignalSpy closed(client.get(), &SocketIO::socketClosed);
    QSignalSpy connected(client.get(), &SocketIO::socketConnected);

    const int port = m_service.port();
    m_service.stop();
    QTRY_COMPARE(closed.count(), 1);
    // Openings fail while the service is down.
    const int errors = MessageCapture::count("web socket error");
    QTRY_VERIFY(MessageCapture::count("web socket error") >= errors + 2);
    QCOMPARE(connected.count(), 0);

    m_service.setFixedPort(port);
    QVERIFY(startService());
    m_service.setFixedPort(0);
    QCOMPARE(m_service.port(), port);
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1 && client->isConnected(), scaledMs(5000));
    QTRY_COMPARE(connectionsOf(m_uid).size(), 1);
}

TAVO_TEST_GUILESS_MAIN(TestSocketIO)
#include "tst_socketio.moc"
