#include "apitestutil.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// The service client over TLS: a certificate from the trusted test CA is taken,
// one from another CA is refused and the refusal reported.
class TestApiTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trustedCertificateIsAccepted();
    void untrustedCertificateIsRefusedAndReported();

private:
    TestHome m_home;
    TestCa m_ca;
};

void TestApiTls::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    QString error;
    QVERIFY2(m_ca.create(&error), qPrintable(error));
    m_ca.trustInProcess();
}

void TestApiTls::trustedCertificateIsAccepted()
{
    StandInService service;
    QString error;
    QVERIFY2(service.start(StandInService::Transport::Tls, m_ca.serverCertFile(),
                           m_ca.serverKeyFile(), &error),
             qPrintable(error));
    QVERIFY(service.apiBaseUrl().startsWith("https://127.0.0.1:"));
    QVERIFY(ApiConstants::setApiUrl(service.apiBaseUrl()));
    QVERIFY(service.script("GET", "/probe", StandInService::Reply::withJson(200, QJsonObject())));
    ProbeGet api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy ssl(&api, &BaseAPI::sslError);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait(10000));
    QCOMPARE(ssl.count(), 0);
    QCOMPARE(service.received("GET", "/probe").size(), 1);
}

void TestApiTls::untrustedCertificateIsRefusedAndReported()
{
    StandInService service;
    QString error;
    QVERIFY2(service.start(StandInService::Transport::Tls, m_ca.untrustedServerCertFile(),
                           m_ca.untrustedServerKeyFile(), &error),
             qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(service.apiBaseUrl()));
    LogCapture log;
    ProbeGet api;
    QSignalSpy ssl(&api, &BaseAPI::sslError);
    QSignalSpy failed(&api, &BaseAPI::error);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(failed.wait(10000));
    QCOMPARE(ssl.count(), 1);
    QCOMPARE(ssl.first().first().value<BaseAPI *>(), &api);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(api.statusCode(), -2);
    QCOMPARE(api.networkError(), int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(!api.errorMessage().isEmpty());
    QVERIFY(!api.isConnectionError());
    QVERIFY(log.contains("BaseAPI::onSslErrors"));
    // The request never reached the service.
    QCOMPARE(service.received().size(), 0);
}

TAVO_TEST_GUILESS_MAIN(TestApiTls)
#include "tst_apitls.moc"
