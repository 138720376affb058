#include "programfixture.h"

#include "processrunner.h"
#include "programhome.h"

#include <QSettings>
#include <QtTest>

bool ProgramFixture::startService(bool fixedPort)
{
    if (!service.start())
        return false;
    if (fixedPort)
        service.setFixedPort(service.port());
    return true;
}

bool ProgramFixture::resetService()
{
    if (!service.isRunning() && !service.start())
        return false;
    return service.reset();
}

void ProgramFixture::cleanup()
{
    driver.killAll();
}

void ProgramFixture::signIn(ProgramHome &home, QProcess *p, const QString &user)
{
    signIn(home, p->processId(), user);
}

void ProgramFixture::signIn(ProgramHome &home, qint64 pid, const QString &user)
{
    {
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue(user + "/agreeToScreenshot", true);
    }
    const QString signInWindow = driver.windowOf(pid);
    QVERIFY(!signInWindow.isEmpty());
    // Typed anyway when the focus does not come, as before.
    ProgramDriver::waitForFocus(signInWindow);
    QTest::qWait(300);
    ProgramDriver::type(user);
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
}

void ProgramFixture::openFirstTicket(ProgramHome &home, const QString &mainWindow)
{
    QTRY_VERIFY_WITH_TIMEOUT(!service.received("GET", "/issues").isEmpty(), scaledMs(10000));
    const int comments = service.received("GET", "/comments/index").size();
    const int cardHeight = ProgramDriver::metric(home, 70);
    QRect card;
    QVERIFY(!(card = driver.settledFirstCard(mainWindow, cardHeight)).isNull());
    ProgramDriver::clickAt(mainWindow, card.center().x(), card.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(service.received("GET", "/comments/index").size(), comments + 1,
                              scaledMs(5000));
    QTest::qWait(300);
}

void ProgramFixture::startTimer(int timersBefore)
{
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(service.received("POST", "/timers").size(), timersBefore + 1,
                              scaledMs(5000));
}

void ProgramFixture::signInAndTrack(ProgramHome &home, QProcess *p)
{
    signInAndTrack(home, p->processId());
}

void ProgramFixture::signInAndTrack(ProgramHome &home, qint64 pid)
{
    signIn(home, pid);
    if (QTest::currentTestFailed())
        return;
    const QString main = driver.windowNamed(pid, "Worked today", 10000);
    QVERIFY(!main.isEmpty());
    // A ticket's page makes its ticket the task to track.
    openFirstTicket(home, main);
    if (QTest::currentTestFailed())
        return;
    startTimer(0);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(home.waitForLog("actions queue finished"));
    QVERIFY(service.received("PUT", "/timers/change-dta-end").isEmpty());
}
