// The real program at several interface scales on the size of X server it was given:
// the sign-in window and the signed-in window lie inside the screen.
#include "programdriver.h"
#include "processrunner.h"
#include "programhome.h"
#include "standinservice.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QtTest>
#include "testmain.h"

namespace {

// The window's rectangle on the root window, in the server's pixels; null when unknown.
QRect windowRect(const QString &window)
{
    QRect r;
    const QString shell = ProgramDriver::xdotool({"getwindowgeometry", "--shell", window});
    for (const QString &line : shell.split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            r.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            r.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            r.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            r.setHeight(value.toInt());
    }
    return r;
}

} // namespace

class TestWindowFits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowLiesOnTheScreen_data();
    void windowLiesOnTheScreen();

private:
    StandInService m_service;
    ProgramDriver m_driver;
    QRect m_screen;
};

void TestWindowFits::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    // This process runs unscaled on the same server: its screen is the server's.
    m_screen = QGuiApplication::primaryScreen()->geometry();
    qInfo() << "screen" << m_screen;
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestWindowFits::init()
{
    QVERIFY(m_service.reset());
}

void TestWindowFits::cleanup()
{
    qunsetenv("QT_SCALE_FACTOR");
    m_driver.killAll();
}

void TestWindowFits::windowLiesOnTheScreen_data()
{
    QTest::addColumn<QByteArray>("scale");
    QTest::newRow("scale 1") << QByteArray("1");
    QTest::newRow("scale 1.5") << QByteArray("1.5");
    QTest::newRow("scale 2") << QByteArray("2");
}

void TestWindowFits::windowLiesOnTheScreen()
{
    QFETCH(QByteArray, scale);
    ProgramHome home;
    qputenv("QT_SCALE_FACTOR", scale);
    QProcess *p = m_driver.start(home, m_service);
    qunsetenv("QT_SCALE_FACTOR");

    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY(!signInWindow.isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(m_screen.contains(windowRect(signInWindow)),
                              qPrintable(QStringLiteral("sign-in window %1,%2 %3x%4")
                                             .arg(windowRect(signInWindow).x())
                                             .arg(windowRect(signInWindow).y())
                                             .arg(windowRect(signInWindow).width())
                                             .arg(windowRect(signInWindow).height())),
                              scaledMs(5000));

    ProgramDriver::signInAsDemo(signInWindow);
    const QString window = m_driver.windowNamed(p, "Worked today", 20000);
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(m_screen.contains(windowRect(window)),
                              qPrintable(QStringLiteral("signed-in window %1,%2 %3x%4")
                                             .arg(windowRect(window).x())
                                             .arg(windowRect(window).y())
                                             .arg(windowRect(window).width())
                                             .arg(windowRect(window).height())),
                              scaledMs(5000));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_MAIN(TestWindowFits)
#include "tst_windowfits.moc"
