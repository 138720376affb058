// The real program in the demo world on a ticket's comments page with the comment list
// focused, keys typed with xdotool through the real input hook: a press that fires a
// global hotkey does its hotkey's work only, while Alt+digit keys that are no hotkey
// still set the ticket's priority.
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

namespace {

const QString kPriorityPath = QStringLiteral("/issues/priority");

} // namespace

class TestPageHotkeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void hotkeyPressesLeaveThePriorityAlone();

private:
    // Opens the first ticket's comments and clicks into its comment list.
    bool enterFirstTicket(ProgramHome &home, const QString &main);
    void focusCommentList(const QString &main);
    QList<int> sentWeights();
    // Waits until the log holds `text` once more than `before` times.
    bool waitForLogCount(ProgramHome &home, const QString &text, int before, int timeoutMs);

    StandInService m_service;
    ProgramDriver m_driver;
    QPoint m_listPoint;
};

void TestPageHotkeys::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestPageHotkeys::cleanup()
{
    m_driver.killAll();
}

QList<int> TestPageHotkeys::sentWeights()
{
    QList<int> weights;
    for (const auto &r : m_service.received("PUT", kPriorityPath))
        weights << r.json().value("priority_weight").toInt();
    return weights;
}

bool TestPageHotkeys::waitForLogCount(ProgramHome &home, const QString &text, int before,
                                      int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (home.log().count(text) > before)
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestPageHotkeys::focusCommentList(const QString &main)
{
    ProgramDriver::clickAt(main, m_listPoint.x(), m_listPoint.y());
    QTest::qWait(200);
}

bool TestPageHotkeys::enterFirstTicket(ProgramHome &home, const QString &main)
{
    const int cardHeight = ProgramDriver::metric(home, 70);
    const QRect card = m_driver.settledFirstCard(main, cardHeight);
    if (card.isNull()) {
        qWarning("the ticket list's first card did not settle");
        return false;
    }
    const int asked = m_service.received("GET", "/comments/index").size();
    ProgramDriver::clickAt(main, card.center().x(), card.center().y());
    QElapsedTimer t;
    t.start();
    while (m_service.received("GET", "/comments/index").size() == asked &&
           t.elapsed() < scaledMs(5000))
        QTest::qWait(50);
    // The ticket's card gives way to the comment list's card.
    while (ProgramDriver::firstCard(m_driver.grab(main), cardHeight) == card &&
           t.elapsed() < scaledMs(10000))
        QTest::qWait(50);
    if (ProgramDriver::firstCard(m_driver.grab(main), cardHeight) == card) {
        qWarning("the ticket's card stayed after the click (comments asked for: %s)",
                 m_service.received("GET", "/comments/index").size() > asked ? "yes" : "no");
        return false;
    }
    QTest::qWait(300);
    const QImage page = m_driver.grab(main);
    m_listPoint = QPoint(page.width() / 2, page.height() / 2);
    focusCommentList(main);
    return true;
}

void TestPageHotkeys::hotkeyPressesLeaveThePriorityAlone()
{
    ProgramHome home;
    {
        // The gallery's hotkey sits on one of the page's priority keys.
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("AppSettings/screenshotsManagerKeySequence", "Alt+8");
    }
    QProcess *p = m_driver.start(home, m_service);
    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY(!signInWindow.isEmpty());
    ProgramDriver::signInAsDemo(signInWindow);
    const QString main = m_driver.windowNamed(p, "Worked today", 15000);
    QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    QVERIFY(enterFirstTicket(home, main));

    // The capture hotkey, ten times: ten overlays, the page's Alt+1 never acts.
    const QString captureFired = QStringLiteral("global hotkey: \"ALT+1\"");
    for (int round = 1; round <= 10; ++round) {
        const QStringList known = m_driver.windowsOf(p);
        const int fired = home.log().count(captureFired);
        ProgramDriver::key("alt+1");
        const QString overlay = m_driver.newWindowOf(p, known, 5000);
        QVERIFY2(!overlay.isEmpty(), qPrintable(QString("round %1: no overlay").arg(round)));
        QVERIFY(waitForLogCount(home, captureFired, fired, 5000));
        ProgramDriver::key("Escape");
        QElapsedTimer closing;
        closing.start();
        while (m_driver.windowsOf(p).contains(overlay) && closing.elapsed() < 5000)
            QTest::qWait(50);
        QVERIFY2(!m_driver.windowsOf(p).contains(overlay),
                 qPrintable(QString("round %1: the overlay stays").arg(round)));
        focusCommentList(main);
    }
    QTest::qWait(500);
    QCOMPARE(sentWeights(), QList<int>());

    // Alt+3 is no hotkey: it sets the priority, as before.
    ProgramDriver::key("alt+3");
    QTRY_COMPARE_WITH_TIMEOUT(sentWeights(), QList<int>{24}, 5000);

    // Hotkeys on keys the page knows or nearly knows: each does its own work only.
    struct Row
    {
        QString keys;
        QString fired;
    };
    const QList<Row> rows{{"ctrl+alt+1", "global hotkey: \"CTRL+ALT+1\""},
                          {"alt+8", "global hotkey: \"ALT+8\""}};
    for (const Row &row : rows) {
        focusCommentList(main);
        const int fired = home.log().count(row.fired);
        ProgramDriver::key(row.keys);
        QVERIFY2(waitForLogCount(home, row.fired, fired, 5000), qPrintable(row.keys));
        QTest::qWait(500);
        QVERIFY2(sentWeights() == QList<int>{24}, qPrintable(row.keys));
    }
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestPageHotkeys)
#include "tst_pagehotkeys.moc"
