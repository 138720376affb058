#include "settings/options.h"
#include "settingshome.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

class TestOptions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void freshRun();
    void storedTokenIsPresentAtOnce();
    void timezoneOffset();
    void companyUpdated_data();
    void companyUpdated();
};

void TestOptions::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(3000);
}

void TestOptions::freshRun()
{
    SettingsHome home;
    Options o;
    QVERIFY(o.token().isEmpty());
    QVERIFY(o.companyUid().isEmpty());
    QCOMPARE(o.screensInterval(), 60);
    QCOMPARE(o.screenshotHeight(), 480);
    QCOMPARE(o.serverTimeDifference(), 0);
    QCOMPARE(o.companyUpdated(), qint64(0));
    QCOMPARE(o.user()->id(), -1);
    QVERIFY(o.user()->parent() == nullptr);
}

void TestOptions::storedTokenIsPresentAtOnce()
{
    SettingsHome home;
    {
        Options o;
        o.token().set(QStringLiteral("t-1"));
    }
    Options o;
    QCOMPARE(o.token().value(), QStringLiteral("t-1"));
}

void TestOptions::timezoneOffset()
{
    SettingsHome home;
    Options o;
    o.setTimezoneOffset(-90);
    QCOMPARE(o.timezoneOffset(), -90);
    QCOMPARE(o.timezoneOffsetSeconds(), -5400);
}

void TestOptions::companyUpdated_data()
{
    QTest::addColumn<QList<qint64>>("stamps");
    QTest::addColumn<int>("signals");
    QTest::addColumn<qint64>("last");
    QTest::newRow("first positive") << QList<qint64>{100} << 1 << qint64(100);
    QTest::newRow("equal ignored") << QList<qint64>{100, 100} << 1 << qint64(100);
    QTest::newRow("newer") << QList<qint64>{100, 100, 101} << 2 << qint64(101);
    QTest::newRow("older ignored") << QList<qint64>{200, 150} << 1 << qint64(200);
    QTest::newRow("zero or negative") << QList<qint64>{0, -5} << 0 << qint64(0);
}

void TestOptions::companyUpdated()
{
    QFETCH(QList<qint64>, stamps);
    SettingsHome home;
    Options o;
    QSignalSpy spy(&o, &Options::companyHasToBeUpdated);
    qint64 prev = 0;
    for (qint64 s : stamps) {
        if (s > prev) {
            QTest::ignoreMessage(
                QtInfoMsg,
                qPrintable(
                    QStringLiteral("Options::setCompanyUpdated = %1 => %2").arg(prev).arg(s)));
            prev = s;
        }
        o.setCompanyUpdated(s);
    }
    QTEST(int(spy.count()), "signals");
    QTEST(o.companyUpdated(), "last");
}

TAVO_TEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
