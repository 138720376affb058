// The consent page of the main window: made once, and the answer kept in the settings
// group of the signed-in user.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "mainwindow/mainwindow.h"
#include "settings/options.h"
#include "widgets/screenshotagreementform.h"

#include "testhome.h"

#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

namespace {
const QString alice = QStringLiteral("alice@example.com");
}

class TestScreenshotConsent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
};

void TestScreenshotConsent::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    // Nothing here may reach a real host.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
}

void TestScreenshotConsent::cleanupTestCase()
{
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void TestScreenshotConsent::answers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("agree") << "agreeButton" << QVariant(true);
    QTest::newRow("decline") << "noAgreeButton" << QVariant();
}

void TestScreenshotConsent::answers()
{
    QFETCH(QString, button);
    QFETCH(QVariant, stored);
    TestHome home;
    MainWindow window;
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", 1}, {"email", alice}, {"name", "Alice Example"}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStackedWidget *pages = window.stackedWidget();
    const int before = pages->count();

    window.showScreenshotAgreement();
    auto *form = qobject_cast<ScreenshotAgreementForm *>(pages->currentWidget());
    QVERIFY(form);
    QCOMPARE(pages->count(), before + 1);
    // Asked again: the same page.
    window.showScreenshotAgreement();
    QCOMPARE(pages->currentWidget(), form);
    QCOMPARE(pages->count(), before + 1);

    form->findChild<QPushButton *>(button)->click();
    QSettings().sync();
    QSettings file(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(alice + "/agreeToScreenshot"), stored);
    QVERIFY(!file.contains("agreeToScreenshot"));
}

QTEST_MAIN(TestScreenshotConsent)
#include "tst_screenshotconsent.moc"
