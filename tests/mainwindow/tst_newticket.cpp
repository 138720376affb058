// The real program in the demo world: a ticket written in the form at the head of the
// list goes to the service once, and the list then opens the ticket the service made.
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include "testmain.h"

namespace {
// The form's Create button; the company button in the left column shares the blue.
const QRgb kCreateBlue = qRgb(0x38, 0x6a, 0xb3);
} // namespace

class TestNewTicket : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ticketWrittenInTheFormIsCreatedAndOpened();

private:
    StandInService m_service;
    ProgramDriver m_driver;
};

void TestNewTicket::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestNewTicket::cleanup()
{
    m_driver.killAll();
}

void TestNewTicket::ticketWrittenInTheFormIsCreatedAndOpened()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY(!signInWindow.isEmpty());
    ProgramDriver::signInAsDemo(signInWindow);
    const QString main = m_driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));

    // The form's Create button, right of the left column.
    QRect create;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = m_driver.grab(main);
            const int left = shot.width() / 4;
            create = ProgramDriver::colourBounds(
                shot.copy(left, 0, shot.width() - left, shot.height()), kCreateBlue);
            create.translate(left, 0);
            return create.width() > 20 && create.height() > 10;
        }(),
        15000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/categories").isEmpty(), 10000);
    QTest::qWait(500);

    // The text lies above the controls row; Shift+Tab leads from it to the subject.
    const int m = ProgramDriver::metric(home, 40);
    ProgramDriver::clickAt(main, create.center().x() - 6 * m, create.top() - 2 * m);
    QTest::qWait(200);
    ProgramDriver::type("Steps");
    ProgramDriver::key("shift+Tab");
    QTest::qWait(200);
    ProgramDriver::type("Crash");
    QTest::qWait(200);
    ProgramDriver::clickAt(main, create.center().x(), create.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/issues").size(), 1, 10000);
    const StandInService::Received sent = m_service.received("POST", "/issues").first();
    const QJsonObject body = sent.json();
    QCOMPARE(body.value("name").toString(), QStringLiteral("Crash"));
    QCOMPARE(body.value("priority_weight").toInt(), 25);
    QCOMPARE(body.value("is_bug"), QJsonValue(false));
    QVERIFY(!body.contains("id_category"));
    const QString text = body.value("comment").toObject().value("text").toString();
    QVERIFY2(text.contains("<div>Steps</div>"), qPrintable(text));
    const int project = body.value("id_project").toInt();
    QVERIFY(project > 0);

    // The service's new ticket, and the list opening its comments.
    QUrlQuery query;
    query.addQueryItem("filters[id_project]", QString::number(project));
    query.addQueryItem("filters[keyword]", "Crash");
    QJsonObject made;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue &t :
                 m_service.askLike(sent, "/issues", query).value("issues").toArray())
                if (t.toObject().value("name").toString() == "Crash")
                    made = t.toObject();
            return !made.isEmpty();
        }(),
        5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/comments/index").isEmpty(), 10000);
    QCOMPARE(m_service.received("GET", "/comments/index").last().query.queryItemValue("number"),
             QString::number(made.value("number").toInt()));
    QCOMPARE(m_service.received("POST", "/issues").size(), 1);
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_MAIN(TestNewTicket)
#include "tst_newticket.moc"
