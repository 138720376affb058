#include "api/socketframe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include "testmain.h"

using Event = SocketFrame::Event;
Q_DECLARE_METATYPE(SocketFrame::Event)

class TestSocketFrame : public QObject
{
    Q_OBJECT
private slots:
    void openPacket_data();
    void openPacket();
    void events_data();
    void events();
    void hugeFrames();
    void encodeEvent();
};

void TestSocketFrame::openPacket_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("isOpen");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("timeout");

    QTest::newRow("pong") << "3" << false << 0 << 0;
    QTest::newRow("connect") << "40" << false << 0 << 0;
    QTest::newRow("disconnect") << "41" << false << 0 << 0;
    QTest::newRow("open with upgrades array")
        << R"(0{"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":5000})" << true
        << 25000 << 5000;
    QTest::newRow("open without timing") << R"(0{"sid":"abc"})" << true << 0 << 0;
    QTest::newRow("timing as text")
        << R"(0{"pingInterval":"25000","pingTimeout":true})" << true << 0 << 0;
    QTest::newRow("timing out of range")
        << R"(0{"pingInterval":1e40,"pingTimeout":-1e12})" << true << 0 << 0;
    QTest::newRow("fractional timing")
        << R"(0{"pingInterval":2.5,"pingTimeout":300})" << true << 0 << 300;
    QTest::newRow("socket.io connect with payload") << R"(40{"sid":"x"})" << false << 0 << 0;
    QTest::newRow("no number before brace") << R"({"pingInterval":1})" << false << 0 << 0;
    QTest::newRow("text before brace") << R"(0x{"pingInterval":1})" << false << 0 << 0;
    QTest::newRow("truncated object") << R"(0{"pingInterval":25000,"pingTi)" << false << 0 << 0;
    QTest::newRow("array not object") << "0{]" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
    QTest::newRow("digit only") << "0" << false << 0 << 0;
}

void TestSocketFrame::openPacket()
{
    QFETCH(QString, frame);
    QFETCH(bool, isOpen);
    QFETCH(int, interval);
    QFETCH(int, timeout);

    const SocketFrame f = SocketFrame::parse(frame);
    QCOMPARE(f.isOpen, isOpen);
    QCOMPARE(f.pingInterval, interval);
    QCOMPARE(f.pingTimeout, timeout);
    QCOMPARE(f.event, Event::None);
}

void TestSocketFrame::events_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<SocketFrame::Event>("event");
    QTest::addColumn<QVariantList>("values");

    const QVariantList none;
    QTest::newRow("name only") << R"(42["dashboard_event"])" << Event::None << none;
    QTest::newRow("dashboard_event")
        << R"(42["dashboard_event",{}])" << Event::DashboardEvent << none;
    QTest::newRow("second element not an object")
        << R"(42["dashboard_event","x"])" << Event::DashboardEvent << none;
    QTest::newRow("prefix not examined")
        << R"(xx["project_changed",{}]yy)" << Event::ProjectChanged << none;
    QTest::newRow("dashboard_event_read")
        << R"(42["dashboard_event_read",{"a":1}])" << Event::DashboardEventRead << none;
    QTest::newRow("user_activated") << R"(42["user_activated",{}])" << Event::UserActivated << none;
    QTest::newRow("instant_screen_request")
        << R"(42["instant_screen_request",{"id_user":4}])" << Event::InstantScreenRequest << none;
    QTest::newRow("unknown name") << R"(42["chat_message",{}])" << Event::None << none;
    QTest::newRow("name not text") << R"(42[17,{}])" << Event::None << none;
    QTest::newRow("name case differs") << R"(42["Dashboard_Event",{}])" << Event::None << none;
    QTest::newRow("empty array") << "42[]" << Event::None << none;
    QTest::newRow("truncated") << R"(42["dashboard_event",{)" << Event::None << none;
    QTest::newRow("brackets reversed") << R"(42]"dashboard_event",{}[)" << Event::None << none;
    QTest::newRow("malformed json") << R"(42["dashboard_event",{,}])" << Event::None << none;

    QTest::newRow("typing comment")
        << R"(42["typing",{"type":"comment","id_issue":5,"user":{"id":3,"name":"Ann"}}])"
        << Event::Typing << QVariantList{5, QStringLiteral("Ann")};
    QTest::newRow("typing other type")
        << R"(42["typing",{"type":"chat","id_issue":5,"user":{"name":"Ann"}}])" << Event::None
        << none;
    QTest::newRow("typing without type") << R"(42["typing",{"id_issue":5}])" << Event::None << none;
    QTest::newRow("typing, user not an object")
        << R"(42["typing",{"type":"comment","id_issue":"5","user":"Ann"}])" << Event::Typing
        << QVariantList{0, QString()};

    QTest::newRow("change_online, literal true is not a number")
        << R"(42["change_online",{"id_user":7,"is_online":true,"is_timer_online":1,)"
           R"("dta_activity":"2024-05-01 10:00:00"}])"
        << Event::ChangeOnline
        << QVariantList{7, false, true, QStringLiteral("2024-05-01 10:00:00")};
    QTest::newRow("change_online, non-zero numbers")
        << R"(42["change_online",{"id_user":2147483647,"is_online":-3,"is_timer_online":0}])"
        << Event::ChangeOnline << QVariantList{2147483647, true, false, QString()};
    QTest::newRow("change_online, missing keys")
        << R"(42["change_online",{}])" << Event::ChangeOnline
        << QVariantList{0, false, false, QString()};
    QTest::newRow("change_online, id beyond 32 bits")
        << R"(42["change_online",{"id_user":4294967296,"dta_activity":5}])" << Event::ChangeOnline
        << QVariantList{0, false, false, QString()};

    QTest::newRow("new_issue_comment")
        << R"(42["new_issue_comment",{"id_comment":11,"id_issue":12,"is_end_list":true}])"
        << Event::NewIssueComment << QVariantList{11, 12, true};
    QTest::newRow("new_issue_comment, end flag as number")
        << R"(42["new_issue_comment",{"id_comment":11,"id_issue":12,"is_end_list":1}])"
        << Event::NewIssueComment << QVariantList{11, 12, false};
    QTest::newRow("new_issue_comment, ids as text")
        << R"(42["new_issue_comment",{"id_comment":"11","id_issue":null}])"
        << Event::NewIssueComment << QVariantList{0, 0, false};
}

void TestSocketFrame::events()
{
    QFETCH(QString, frame);
    QFETCH(SocketFrame::Event, event);
    QFETCH(QVariantList, values);

    const SocketFrame f = SocketFrame::parse(frame);
    QCOMPARE(f.event, event);
    QVERIFY(!f.isOpen);
    switch (event) {
    case Event::Typing:
        QCOMPARE(f.idIssue, values.at(0).toInt());
        QCOMPARE(f.name, values.at(1).toString());
        break;
    case Event::ChangeOnline:
        QCOMPARE(f.idUser, values.at(0).toInt());
        QCOMPARE(f.isOnline, values.at(1).toBool());
        QCOMPARE(f.isTimerOnline, values.at(2).toBool());
        QCOMPARE(f.dtaActivity, values.at(3).toString());
        break;
    case Event::NewIssueComment:
        QCOMPARE(f.idComment, values.at(0).toInt());
        QCOMPARE(f.idIssue, values.at(1).toInt());
        QCOMPARE(f.isEndList, values.at(2).toBool());
        break;
    default:
        QVERIFY(values.isEmpty());
    }
}

void TestSocketFrame::hugeFrames()
{
    // A large event with a large text member still reads; a large frame cut
    // short reads as nothing.
    const QString big(4 * 1024 * 1024, QLatin1Char('a'));
    const QString frame = QStringLiteral(R"(42["change_online",{"id_user":9,"dta_activity":")") +
                          big + QStringLiteral(R"("}])");
    const SocketFrame f = SocketFrame::parse(frame);
    QCOMPARE(f.event, Event::ChangeOnline);
    QCOMPARE(f.idUser, 9);
    QCOMPARE(f.dtaActivity.size(), big.size());

    QCOMPARE(SocketFrame::parse(frame.left(frame.size() / 2)).event, Event::None);

    // Deep nesting is refused by the JSON reader, not a stack overflow.
    const QString deep = QStringLiteral("42[\"dashboard_event\",") + QString(100000, '[') +
                         QString(100000, ']') + QStringLiteral("]");
    QCOMPARE(SocketFrame::parse(deep).event, Event::None);
}

void TestSocketFrame::encodeEvent()
{
    const QJsonObject user{{"id", 3}, {"name", "Ann"}, {"avatar_url", "https://a.test/x.png"}};
    const QString text = SocketFrame::encodeEvent(
        "typing", QJsonObject{{"user", user}, {"id_issue", 9}, {"type", "comment"}});
    QVERIFY(text.startsWith("42["));
    QVERIFY(!text.contains('\n'));
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(2).toUtf8());
    QVERIFY(doc.isArray());
    const QJsonArray a = doc.array();
    QCOMPARE(a.size(), 2);
    QCOMPARE(a.at(0).toString(), QStringLiteral("typing"));
    QCOMPARE(a.at(1).toObject(),
             (QJsonObject{{"user", user}, {"id_issue", 9}, {"type", "comment"}}));
    QCOMPARE(text, QStringLiteral(R"(42["typing",{"id_issue":9,"type":"comment",)"
                                  R"("user":{"avatar_url":"https://a.test/x.png","id":3,)"
                                  R"("name":"Ann"}}])"));
}

TAVO_TEST_GUILESS_MAIN(TestSocketFrame)
#include "tst_socketframe.moc"
