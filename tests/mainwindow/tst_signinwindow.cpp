#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {

// The sign-up link at the foot of the form column, found by its colour: a point inside its
// text, or none.
QPoint signupLink(const QImage &shot)
{
    for (int y = shot.height() - 1; y > 0; --y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (qAbs(c.red() - 0x7e) < 24 && qAbs(c.green() - 0xa8) < 24 &&
                qAbs(c.blue() - 0xe8) < 24)
                return QPoint(x + 2, y - 3);
        }
    return QPoint();
}

} // namespace

// The built program in a private home, pointed at the stand-in on loopback, with a
// fake xdg-open on its PATH.
class TestSignInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void freshStartShowsCentredFixedSignInWindow();
    void badAddressesSendNothingAndGoodOnesAreSentTrimmed();
    void signInStoresAddressAndQuitWritesWindowSettings();
    void signupOpensTheWebSiteAndSecondStartFocuses();

private:
    StandInService m_service;
    ProgramDriver m_driver;
};

void TestSignInWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_service.start());
}

void TestSignInWindow::init()
{
    QVERIFY(m_service.reset());
    QFile::remove(m_driver.openLog());
}

void TestSignInWindow::freshStartShowsCentredFixedSignInWindow()
{
    ProgramHome home;
    QElapsedTimer t;
    t.start();
    QProcess *p = m_driver.start(home, m_service);
    const QString w = m_driver.windowOf(p);
    QVERIFY2(!w.isEmpty(), qPrintable(home.logTail()));
    QVERIFY(home.waitForLog("Font size:"));
    qInfo("sign-in window visible after %lld ms", qint64(t.elapsed()));
    QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::xdotool({"getwindowname", w}), QString("Tavo 0.1.446"),
                              3000);
    const QSize size(ProgramDriver::metric(home, 735), ProgramDriver::metric(home, 520));
    QTRY_VERIFY_WITH_TIMEOUT(
        ProgramDriver::xdotool({"getwindowgeometry", w})
            .contains(QString("Geometry: %1x%2").arg(size.width()).arg(size.height())),
        3000);
    const QString geometry = ProgramDriver::xdotool({"getwindowgeometry", w});
    const QRegularExpressionMatch pos =
        QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
    QVERIFY2(pos.hasMatch(), qPrintable(geometry));
    QCOMPARE(pos.captured(1).toInt(), 960 - size.width() / 2);
    QCOMPARE(pos.captured(2).toInt(), 540 - size.height() / 2);
    const ProcessResult hints = runProcess("xprop", {"-id", w, "WM_NORMAL_HINTS"},
                                           QProcessEnvironment::systemEnvironment(), 5000);
    const QString text = QString::fromUtf8(hints.out);
    const QString wh = QString("%1 by %2").arg(size.width()).arg(size.height());
    QVERIFY2(text.contains("program specified minimum size: " + wh) &&
                 text.contains("program specified maximum size: " + wh),
             qPrintable(text));
    // The form's blue all round.
    QTest::qWait(300);
    const QImage shot = m_driver.grab(w);
    QVERIFY(!shot.isNull());
    for (const QPoint &at : {QPoint(5, shot.height() / 2), QPoint(shot.width() - 5, 5),
                             QPoint(shot.width() / 2, shot.height() - 5)})
        QCOMPARE(QColor(shot.pixel(at)).name(), QString("#2d5da3"));
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestSignInWindow::badAddressesSendNothingAndGoodOnesAreSentTrimmed()
{
    QVERIFY(m_service.script("POST", "/auth/login", Reply::withJson(401, QJsonObject())));
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString w = m_driver.windowOf(p);
    QVERIFY(!w.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::xdotool({"getwindowfocus"}), w, 3000);
    QTest::qWait(300);
    for (const QString &bad : {QString("a b@c.d"), QString("a@b"), QString("@b.c")}) {
        ProgramDriver::key("ctrl+a");
        ProgramDriver::type(bad);
        ProgramDriver::key("Return");
    }
    QTest::qWait(300);
    QCOMPARE(m_service.received().size(), 0);
    ProgramDriver::key("ctrl+a");
    ProgramDriver::type("  user@x.test  ");
    ProgramDriver::key("Tab");
    ProgramDriver::type("   ");
    ProgramDriver::key("Return");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, 5000);
    const auto got = m_service.received("POST", "/auth/login").first().json();
    QCOMPARE(got.value("email").toString(), QString("user@x.test"));
    QCOMPARE(got.value("password").toString(), QString("   "));
    // A 401 is the form's failure.
    QVERIFY(home.waitForLog("onLoginError: "));
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestSignInWindow::signInStoresAddressAndQuitWritesWindowSettings()
{
    QVERIFY(m_service.script(
        "POST", "/auth/login",
        Reply::withJson(200, QJsonObject{{"token", "tok-e2e-secret"},
                                         {"app_init", QJsonObject{{"user", QJsonObject()}}}})));
    ProgramHome home;
    {
        // Half off the right edge of the 1920 x 1080 screen.
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("MainWindow/geometry", QRect(1500, 200, 800, 600));
    }
    QProcess *p = m_driver.start(home, m_service);
    const QString w = m_driver.windowOf(p);
    QVERIFY(!w.isEmpty());
    QVERIFY(home.waitForLog("adjusted geometry: QRect(1120,200 800x600)"));
    QTest::qWait(300);
    ProgramDriver::type("user@x.test");
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, 5000);
    QVERIFY(home.waitForLog("LoginAPI Finished"));
    QVERIFY(ProgramDriver::quit(home, p));
    QVERIFY(!home.log().contains("tok-e2e-secret"));
    QSettings s(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(s.value("Authentication/last_email").toString(), QString("user@x.test"));
    QVERIFY(s.contains("MainWindow/geometry"));
    QCOMPARE(s.value("MainWindow/maximized").toString(), QString("false"));
    QCOMPARE(s.value("MainWindow/showMinimizedNotification").toString(), QString("true"));
    QCOMPARE(s.value("appVersion").toString(), QString("0.1.446"));
    QCOMPARE(s.value("firstRun").toString(), QString("false"));
}

void TestSignInWindow::signupOpensTheWebSiteAndSecondStartFocuses()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString w = m_driver.windowOf(p);
    QVERIFY(!w.isEmpty());
    // A loaded machine lays the window out and places it a while after it shows: the
    // pointer is put on the link and the link must show that it is under the pointer
    // (underlined, lighter) before the click; otherwise it is looked for again.
    QPoint link;
    QRect look;
    for (int attempt = 1; attempt <= 3 && look.isNull(); ++attempt) {
        // The server starts with the pointer in the middle of the screen, where the link
        // may lie: it is moved off first, and the window looked at once it stays the same.
        ProgramDriver::xdotool({"mousemove", "--window", w, "5", "5"});
        QImage shot = m_driver.grab(w);
        QElapsedTimer settling;
        settling.start();
        for (bool settled = false; !settled && settling.elapsed() < scaledMs(5000);) {
            QTest::qWait(300);
            const QImage again = m_driver.grab(w);
            settled = again == shot;
            shot = again;
        }
        link = signupLink(shot);
        QVERIFY2(!link.isNull(), "the sign-up link does not show");
        const QRect band = QRect(0, link.y() - 16, shot.width(), 24).intersected(shot.rect());
        const QImage before = shot.copy(band);
        ProgramDriver::xdotool({"mousemove", "--window", w, QString::number(link.x()),
                                QString::number(link.y())});
        if (QTest::qWaitFor([&] { return m_driver.grab(w).copy(band) != before; },
                            scaledMs(3000)))
            look = band;
    }
    QVERIFY2(!look.isNull(), "the sign-up link never showed the pointer on it");
    const QString geometry = ProgramDriver::xdotool({"getwindowgeometry", w});
    const QRegularExpressionMatch g = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    QVERIFY(g.hasMatch());
    const int logBefore = home.log().size();
    ProgramDriver::xdotool({"click", "1"});
    // The fake opener is a process the program starts: on a loaded machine that takes
    // longer, so the wait grows with the time scale.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_driver.openLog()),
                              qPrintable(QStringLiteral("link clicked at %1,%2; log since:\n%3")
                                             .arg(link.x())
                                             .arg(link.y())
                                             .arg(home.log().mid(logBefore).right(700))),
                              scaledMs(5000));
    QFile f(m_driver.openLog());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().trimmed(), QByteArray("https://tavo.example/signup"));

    // A second start raises the window and leaves it the focus.
    QCOMPARE(runProcess(tavoExecutable(), {}, home.environment(), 10000).exitCode, 0);
    QVERIFY(home.waitForLog("Received 'raise' message from another instance"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::xdotool({"getwindowfocus"}), w, 5000);
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestSignInWindow)
#include "tst_signinwindow.moc"
