// Secrets in texts bound for the log: the redaction itself, and the log file of
// failing requests whose URLs carry a token.
#include "apitestutil.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "api/logredaction.h"
#include "app/logging.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
const QString kSecret = QStringLiteral("SECRET-TOKEN-42");
}

class TestLogRedaction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void redactedTexts_data();
    void redactedTexts();
    void loggableUrlKeepsTheRest();
    void failingRequestsKeepTokenOutOfLogFile_data();
    void failingRequestsKeepTokenOutOfLogFile();
    void bodiesAreRedacted();

private:
    QString logText() const;

    TestHome m_home;
    StandInService m_service;
};

void TestLogRedaction::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    initLogging();
    qInfo() << "log open";
    QVERIFY(logText().contains("log open"));
}

void TestLogRedaction::cleanupTestCase()
{
    shutdownLogging();
    m_service.stop();
}

QString TestLogRedaction::logText() const
{
    QFile f(logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void TestLogRedaction::redactedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing to hide") << "GET https://h.example/v2/items?page=2"
                                     << "GET https://h.example/v2/items?page=2";
    QTest::newRow("error string")
        << "Error transferring http://127.0.0.1:4000/v2/a?access_token=SECRET-TOKEN-42&x=1 - "
           "server replied: Not Found"
        << "Error transferring http://127.0.0.1:4000/v2/a?access_token=***&x=1 - "
           "server replied: Not Found";
    QTest::newRow("token first, last, upper case")
        << "wss://h/socket.io/?token=abc.def&uid=7 and https://h/p?a=1&TOKEN=xyz"
        << "wss://h/socket.io/?token=***&uid=7 and https://h/p?a=1&TOKEN=***";
    QTest::newRow("ends at quote and fragment")
        << R"(<img src="https://h/i.png?access_token=s3cr3t">, https://h/#x?token=q#frag)"
        << R"(<img src="https://h/i.png?access_token=***">, https://h/#x?token=***#frag)";
    QTest::newRow("other names stay") << "https://h/p?my_token=1&tokens=2&token_type=3"
                                      << "https://h/p?my_token=1&tokens=2&token_type=3";
    QTest::newRow("url inside a url")
        << "https://h/go?next=https%3A%2F%2Fg%2Fp%3Faccess_token%3Dab%2Bc%26z%3D1"
        << "https://h/go?next=https%3A%2F%2Fg%2Fp%3Faccess_token%3D***%26z%3D1";
    QTest::newRow("json members") << R"({"token": "abc\"def", "access_token":"q", "tokens":"keep"})"
                                  << R"({"token":"***", "access_token":"***", "tokens":"keep"})";
    QTest::newRow("json escaped url") << R"({"url":"https:\/\/h\/a?access_token=k1"})"
                                      << R"({"url":"https:\/\/h\/a?access_token=***"})";
    QTest::newRow("user info") << "http://ann:pw@127.0.0.1/v2 mail ann@h.example"
                               << "http://127.0.0.1/v2 mail ann@h.example";
    QTest::newRow("at sign in query is not user info") << "https://h/p?email=a@b.c"
                                                       << "https://h/p?email=a@b.c";
}

void TestLogRedaction::redactedTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LogRedaction::redacted(text), expected);
    QCOMPARE(LogRedaction::redacted(text.toUtf8()), expected.toUtf8());
}

void TestLogRedaction::loggableUrlKeepsTheRest()
{
    QUrl url("https://u:p@h.example/v2/a?access_token=tok en&page=2&token=t%26u");
    const QString logged = BaseAPI::loggableUrl(url);
    QCOMPARE(logged, QString("https://h.example/v2/a?access_token=***&page=2&token=***"));
    QCOMPARE(LogRedaction::loggableUrl(url), logged);
}

void TestLogRedaction::failingRequestsKeepTokenOutOfLogFile_data()
{
    QTest::addColumn<int>("status"); // 0: refused connection
    QTest::newRow("404") << 404;
    QTest::newRow("502") << 502;
    QTest::newRow("302") << 302;
    QTest::newRow("refused") << 0;
}

void TestLogRedaction::failingRequestsKeepTokenOutOfLogFile()
{
    QFETCH(int, status);
    QTcpServer probe;
    if (status == 0) {
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QVERIFY(ApiConstants::setApiUrl(QString("http://127.0.0.1:%1/v2").arg(port)));
    } else {
        QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
        // The service echoes the address back, as error pages do.
        const QByteArray page =
            "<html>no such page: /v2/pictures?access_token=" + kSecret.toUtf8() + "</html>";
        QVERIFY(m_service.script("GET", "/pictures", Reply::withBody(status, page)));
    }
    ProbeGet api;
    api.paging = false;
    QSignalSpy failed(&api, &BaseAPI::error);
    enqueueApiRequest(&api, "/pictures?id=3&access_token=" + kSecret);
    QVERIFY(failed.wait(10000));
    QVERIFY(!api.errorMessage().contains(kSecret));
    QVERIFY(!api.errorName().contains(kSecret));

    const QString log = logText();
    QVERIFY(log.contains("getRequest:"));
    QVERIFY(log.contains("status code "));
    QVERIFY(log.contains("access_token=***"));
    QVERIFY2(!log.contains(kSecret), qPrintable(log));
}

void TestLogRedaction::bodiesAreRedacted()
{
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    QVERIFY(m_service.script("POST", "/share",
                             Reply::withBody(400, "{\"token\":\"" + kSecret.toUtf8() + "\"}")));
    ProbePost post;
    QSignalSpy failed(&post, &BaseAPI::error);
    enqueueApiRequest(&post, QString("/share"),
                      QByteArray("{\"url\":\"https://h/x.png?access_token=") + kSecret.toUtf8() +
                          "\"}");
    QVERIFY(failed.wait(10000));
    QCOMPARE(m_service.received("POST", "/share").size(), 1);
    QVERIFY(m_service.received("POST", "/share").first().body.contains(kSecret.toUtf8()));
    const QString log = logText();
    QVERIFY(log.contains("data: "));
    QVERIFY2(!log.contains(kSecret), qPrintable(log));
}

TAVO_TEST_GUILESS_MAIN(TestLogRedaction)
#include "tst_logredaction.moc"
