#include "standinservice.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/putsettingsapi.h"
#include "app/globals.h"
#include "settings/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// The settings shared with the service: pushes and the service's values.
class TestSettingsSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void nothingIsPushedWhileSyncIsOff();
    void pushCarriesAllSharedValuesInOrder();
    void changeDuringPushIsPushedAfterReply();
    void unauthorizedPushEndsPendingState();
    void emptyServerArrayChangesNothing();
    void serverValuesAreAppliedWithoutEcho();
    void serverValuesOfWrongTypesConvert();
    void appInitAppliesClientSettingsAfterUserData();

private:
    Settings *settings() { return Globals::instance()->settings(); }
    QList<StandInService::Received> pushes()
    {
        return m_service.received("PUT", "/settings-global/update");
    }

    TestHome m_home;
    StandInService m_service;
};

void TestSettingsSync::initTestCase()
{
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestSettingsSync::init()
{
    settings()->setServerSyncEnabled(false);
    QVERIFY(m_service.reset());
}

void TestSettingsSync::cleanupTestCase()
{
    settings()->setServerSyncEnabled(false);
    m_service.stop();
}

void TestSettingsSync::nothingIsPushedWhileSyncIsOff()
{
    QVERIFY(!settings()->isServerSyncEnabled());
    settings()->setRectangleColor(QColor(1, 2, 3));
    settings()->syncToServer();
    QTest::qWait(300);
    QCOMPARE(pushes().size(), 0);

    settings()->setServerSyncEnabled(true);
    settings()->setServerSyncEnabled(true); // twice changes nothing
    settings()->setRectangleColor(QColor(4, 5, 6));
    QTRY_COMPARE(pushes().size(), 1);
}

void TestSettingsSync::pushCarriesAllSharedValuesInOrder()
{
    settings()->setServerSyncEnabled(true);
    settings()->setStartStopKeySequence(QKeySequence("Ctrl+Alt+K"));
    QTRY_COMPARE(pushes().size(), 1);
    settings()->setArrowColor(QColor(0x12, 0x34, 0x56));
    QTRY_COMPARE(pushes().size(), 2);

    const auto put = pushes().last();
    QCOMPARE(put.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!put.body.contains(' ') && !put.body.contains('\n')); // compact
    const QJsonArray items = put.json().value("client_settings").toArray();
    QCOMPARE(items.size(), 21);
    const QStringList order{"showMainWindowSequence",
                            "captureFrameKeySequence",
                            "videoRecordKeySequence",
                            "startStopKeySequence",
                            "windowWithChatKeySequence",
                            "sendCommentKeySequence",
                            "showChannelsArchive",
                            "rectangleColor",
                            "rectangleWidth",
                            "arrowColor",
                            "arrowLineWidth",
                            "lineColor",
                            "lineWidth",
                            "polyLineColor",
                            "polyLineWidth",
                            "textColor",
                            "textSize",
                            "autoselectPainterTool",
                            "autoselectPainterToolEnabled",
                            "showFloatingPanel",
                            "showTimeTrackingElements"};
    QJsonObject all;
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject o = items.at(i).toObject();
        QCOMPARE(o.size(), 1);
        QCOMPARE(o.keys().first(), order.at(i));
        all.insert(o.keys().first(), o.value(o.keys().first()));
    }
    QCOMPARE(all.value("startStopKeySequence").toString(), QString("Ctrl+Alt+K"));
    QCOMPARE(all.value("arrowColor").toInt(), 0x123456);
    QCOMPARE(all.value("arrowLineWidth").toInt(), settings()->arrowLineWidth());
    QVERIFY(all.value("showFloatingPanel").isBool());
    QVERIFY(!put.body.contains("screenshotsManagerKeySequence"));
}

void TestSettingsSync::changeDuringPushIsPushedAfterReply()
{
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = 300;
    QVERIFY(m_service.script("PUT", "/settings-global/update", slow));
    settings()->setServerSyncEnabled(true);
    settings()->setTextSize(21);
    settings()->setTextSize(22); // while the first push is in flight
    settings()->setTextSize(23);
    QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 2, 5000);
    QTest::qWait(500);
    const auto got = pushes();
    QCOMPARE(got.size(), 2);
    auto textSize = [](const StandInService::Received &r) {
        for (const QJsonValue &v : r.json().value("client_settings").toArray())
            if (v.toObject().contains("textSize"))
                return v.toObject().value("textSize").toInt();
        return -1;
    };
    QCOMPARE(textSize(got.at(0)), 21);
    QCOMPARE(textSize(got.at(1)), 23);
}

void TestSettingsSync::unauthorizedPushEndsPendingState()
{
    Reply refused = Reply::withJson(401, QJsonObject{{"name", "Unauthorized"}});
    refused.delayMs = 300;
    refused.times = 1;
    QVERIFY(m_service.script("PUT", "/settings-global/update", refused));
    settings()->setServerSyncEnabled(true);
    settings()->setTextSize(31);
    settings()->setTextSize(32); // waits for the refused push
    QTRY_COMPARE(pushes().size(), 1);
    QTest::qWait(600);
    QCOMPARE(pushes().size(), 1); // nothing follows a 401

    // The next change (signed in again) goes out once, with nothing behind it.
    settings()->setTextSize(33);
    QTRY_COMPARE(pushes().size(), 2);
    QTest::qWait(400);
    QCOMPARE(pushes().size(), 2);
    QVERIFY(pushes().last().body.contains("\"textSize\":33"));
}

void TestSettingsSync::emptyServerArrayChangesNothing()
{
    settings()->setServerSyncEnabled(true);
    settings()->setLineWidth(7);
    QTRY_COMPARE(pushes().size(), 1);
    QSignalSpy hotkeys(settings(), &Settings::hotkeysUpdated);
    settings()->applyServerSettings(QJsonArray());
    QCOMPARE(settings()->lineWidth(), 7);
    QCOMPARE(hotkeys.count(), 0);
    QTest::qWait(200);
    QCOMPARE(pushes().size(), 1);
}

void TestSettingsSync::serverValuesAreAppliedWithoutEcho()
{
    // Only a changed value is pushed: both values below are changes.
    settings()->setServerSyncEnabled(false);
    settings()->setRectangleLineWidth(8);
    settings()->setArrowColor(QColor(1, 2, 3));
    settings()->setServerSyncEnabled(true);
    settings()->setRectangleLineWidth(9);
    settings()->setArrowColor(QColor(10, 20, 30)); // sent at once or again after the first reply
    QTRY_COMPARE(pushes().size(), 2);
    QVERIFY(m_service.reset());

    QSignalSpy hotkeys(settings(), &Settings::hotkeysUpdated);
    const QJsonArray server{
        QJsonObject{{"rectangleColor", 0x00ff00}, {"startStopKeySequence", "Ctrl+Alt+J"}},
        QJsonObject{{"rectangleColor", 0x0000ff}, {"textSize", 17}}, // the first holder wins
        QJsonObject{{"arrowColor", QJsonValue::Null}},               // null counts as absent
        QJsonObject{{"showFloatingPanel", false}, {"windowWithChatKeySequence", "Ctrl+Alt+C"}},
    };
    settings()->applyServerSettings(server);

    QCOMPARE(settings()->rectangleColor(), QColor(0, 255, 0));
    QCOMPARE(settings()->startStopKeySequence(), QKeySequence("Ctrl+Alt+J"));
    QCOMPARE(settings()->textSize(), 17);
    QCOMPARE(settings()->arrowColor(), QColor(10, 20, 30)); // absent: unchanged
    QCOMPARE(settings()->rectangleLineWidth(), 9);          // absent: unchanged
    QCOMPARE(settings()->showFloatingPanel(), false);
    QCOMPARE(settings()->windowWithChatKeySequence(), QKeySequence("Ctrl+Alt+C"));
    QVERIFY(hotkeys.count() > 0);
    QVERIFY(settings()->isServerSyncEnabled());

    // Saved to the file.
    QSettings file;
    file.beginGroup("AppSettings");
    QCOMPARE(file.value("DrawerSettings/rectangleColor").toInt(), 0x00ff00);
    QCOMPARE(file.value("showFloatingPanel").toBool(), false);

    QTest::qWait(300);
    QCOMPARE(pushes().size(), 0); // nothing went back

    // A later local change pushes the service's values with it.
    settings()->setLineWidth(4);
    QTRY_COMPARE(pushes().size(), 1);
    QVERIFY(pushes().first().body.contains("\"windowWithChatKeySequence\":\"Ctrl+Alt+C\""));
}

void TestSettingsSync::serverValuesOfWrongTypesConvert()
{
    const QJsonArray server{
        QJsonValue(5),
        QJsonValue("not an object"),
        QJsonObject{{"lineColor", "abc"},
                    {"lineWidth", "12"},
                    {"polyLineWidth", true},
                    {"autoselectPainterToolEnabled", 1},
                    {"autoselectPainterTool", QJsonArray{1}},
                    {"polyLineColor", -1},
                    {"captureFrameKeySequence", 42}},
    };
    settings()->applyServerSettings(server);
    QCOMPARE(settings()->lineColor(), QColor(0, 0, 0));
    QCOMPARE(settings()->lineWidth(), 12);
    QCOMPARE(settings()->polylineWidth(), 1);
    QCOMPARE(settings()->autoSelectPainterToolEnabled(), true);
    QCOMPARE(settings()->autoSelectPainterTool(), 0);
    QCOMPARE(settings()->polylineColor(), QColor(255, 255, 255));
    QVERIFY(!settings()->captureFrameKeySequence().isEmpty());
}

void TestSettingsSync::appInitAppliesClientSettingsAfterUserData()
{
    settings()->setTextColor(QColor(1, 1, 1));
    AppInitAPI api;
    QColor seenDuring;
    connect(&api, &AppInitAPI::beforeReturningFinished, this,
            [&] { seenDuring = settings()->textColor(); });
    const QJsonObject init{
        {"user", QJsonObject{{"id", 3}}},
        {"user_settings_global",
         QJsonObject{{"client_settings", QJsonArray{QJsonObject{{"textColor", 0xabcdef}}}}}}};
    api.parseAppInit(init);
    QCOMPARE(seenDuring, QColor(1, 1, 1));
    QCOMPARE(settings()->textColor(), QColor(0xab, 0xcd, 0xef));
}

TAVO_TEST_MAIN(TestSettingsSync)
#include "tst_settingssync.moc"
