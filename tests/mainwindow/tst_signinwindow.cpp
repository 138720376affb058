#include "processrunner.h"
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

using Reply = StandInService::Reply;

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
    QProcess *start(ProgramHome &home);
    QString windowOf(QProcess *p, int timeoutMs = 3000);
    QString xdotool(const QStringList &args);
    void type(const QString &window, const QString &text);
    void key(const QString &window, const QString &name);
    void clickAt(const QString &window, int x, int y);
    QImage grab(const QString &window);
    int metric(ProgramHome &home, int n);
    void quit(ProgramHome &home, QProcess *p);

    StandInService m_service;
    QString m_bin;
    QString m_openLog;
    QTemporaryDir m_dir;
};

void TestSignInWindow::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_service.start());
    m_bin = m_dir.path() + "/bin";
    QDir().mkpath(m_bin);
    QVERIFY(QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/xdg-open", m_bin + "/xdg-open"));
    m_openLog = m_dir.path() + "/opened.txt";
}

void TestSignInWindow::init()
{
    QVERIFY(m_service.reset());
    QFile::remove(m_openLog);
}

QProcess *TestSignInWindow::start(ProgramHome &home)
{
    QDir().mkpath(home.home().appDataDir());
    {
        QSettings ini(home.home().appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", m_service.apiBaseUrl());
        ini.setValue("socket_url", m_service.origin());
    }
    QProcessEnvironment env = home.environment();
    env.insert("PATH", m_bin + ":" + env.value("PATH"));
    env.insert("FAKE_XDG_OPEN_LOG", m_openLog);
    auto *p = new QProcess(this);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(tavoExecutable(), {"--main-process"});
    connect(this, &QObject::destroyed, p, [p] { p->kill(); });
    return p;
}

QString TestSignInWindow::xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess("xdotool", args, QProcessEnvironment::systemEnvironment(), 5000);
    return QString::fromUtf8(r.out).trimmed();
}

// The program's visible window, polled every 20 ms.
QString TestSignInWindow::windowOf(QProcess *p, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString ids = xdotool({"search", "--onlyvisible", "--pid",
                                     QString::number(p->processId()), "--name", "Tavo"});
        if (!ids.isEmpty())
            return ids.split('\n').last();
        QTest::qWait(20);
    }
    return QString();
}

void TestSignInWindow::type(const QString &window, const QString &text)
{
    Q_UNUSED(window) // sent to the focus: Qt ignores events sent to a window
    xdotool({"type", "--delay", "5", text});
}

void TestSignInWindow::key(const QString &window, const QString &name)
{
    Q_UNUSED(window)
    xdotool({"key", name});
}

void TestSignInWindow::clickAt(const QString &window, int x, int y)
{
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

QImage TestSignInWindow::grab(const QString &window)
{
    const QString file = m_dir.path() + "/shot.png";
    QFile::remove(file);
    runProcess("import", {"-window", window, file}, QProcessEnvironment::systemEnvironment(),
               10000);
    return QImage(file);
}

int TestSignInWindow::metric(ProgramHome &home, int n)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Font size:\\s+(\\d+)\\s*px").match(home.log());
    if (!m.hasMatch())
        qFatal("no font size in the log");
    const int px = m.captured(1).toInt();
    return int(std::floor(n * px / 15.0 + 0.5));
}

void TestSignInWindow::quit(ProgramHome &home, QProcess *p)
{
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    QVERIFY(p->waitForFinished(10000));
}

void TestSignInWindow::freshStartShowsCentredFixedSignInWindow()
{
    ProgramHome home;
    QElapsedTimer t;
    t.start();
    QProcess *p = start(home);
    const QString w = windowOf(p);
    QVERIFY2(!w.isEmpty(), qPrintable(home.log()));
    QVERIFY(home.waitForLog("Font size:"));
    qInfo("sign-in window visible after %lld ms", qint64(t.elapsed()));
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getwindowname", w}), QString("Tavo 0.1.446"), 3000);
    const QSize size(metric(home, 735), metric(home, 520));
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({"getwindowgeometry", w})
            .contains(QString("Geometry: %1x%2").arg(size.width()).arg(size.height())),
        3000);
    const QString geometry = xdotool({"getwindowgeometry", w});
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
    const QImage shot = grab(w);
    QVERIFY(!shot.isNull());
    for (const QPoint &at : {QPoint(5, shot.height() / 2), QPoint(shot.width() - 5, 5),
                             QPoint(shot.width() / 2, shot.height() - 5)})
        QCOMPARE(QColor(shot.pixel(at)).name(), QString("#2d5da3"));
    quit(home, p);
}

void TestSignInWindow::badAddressesSendNothingAndGoodOnesAreSentTrimmed()
{
    QVERIFY(m_service.script("POST", "/auth/login", Reply::withJson(401, QJsonObject())));
    ProgramHome home;
    QProcess *p = start(home);
    const QString w = windowOf(p);
    QVERIFY(!w.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getwindowfocus"}), w, 3000);
    QTest::qWait(300);
    for (const QString &bad : {QString("a b@c.d"), QString("a@b"), QString("@b.c")}) {
        key(w, "ctrl+a");
        type(w, bad);
        key(w, "Return");
    }
    QTest::qWait(300);
    QCOMPARE(m_service.received().size(), 0);
    key(w, "ctrl+a");
    type(w, "  user@x.test  ");
    key(w, "Tab");
    type(w, "   ");
    key(w, "Return");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, 5000);
    const auto got = m_service.received("POST", "/auth/login").first().json();
    QCOMPARE(got.value("email").toString(), QString("user@x.test"));
    QCOMPARE(got.value("password").toString(), QString("   "));
    // A 401 is the form's failure.
    QVERIFY(home.waitForLog("onLoginError: "));
    quit(home, p);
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
    QProcess *p = start(home);
    const QString w = windowOf(p);
    QVERIFY(!w.isEmpty());
    QVERIFY(home.waitForLog("adjusted geometry: QRect(1120,200 800x600)"));
    QTest::qWait(300);
    type(w, "user@x.test");
    key(w, "Tab");
    type(w, "pw");
    key(w, "Return");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, 5000);
    QVERIFY(home.waitForLog("LoginAPI Finished"));
    quit(home, p);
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
    QProcess *p = start(home);
    const QString w = windowOf(p);
    QVERIFY(!w.isEmpty());
    QTest::qWait(300);
    const QString geometry = xdotool({"getwindowgeometry", w});
    const QRegularExpressionMatch g = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    QVERIFY(g.hasMatch());
    // The link sits at the bottom of the form column; find it by its colour.
    const QImage shot = grab(w);
    QPoint link;
    for (int y = shot.height() - 1; y > 0 && link.isNull(); --y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAbs(QColor(shot.pixel(x, y)).red() - 0x7e) < 24 &&
                qAbs(QColor(shot.pixel(x, y)).green() - 0xa8) < 24 &&
                qAbs(QColor(shot.pixel(x, y)).blue() - 0xe8) < 24) {
                link = QPoint(x + 2, y - 3);
                break;
            }
    QVERIFY(!link.isNull());
    clickAt(w, link.x(), link.y());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_openLog), 5000);
    QFile f(m_openLog);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().trimmed(), QByteArray("https://tavo.example/signup"));

    // A second start raises the window and leaves it the focus.
    QCOMPARE(runProcess(tavoExecutable(), {}, home.environment(), 10000).exitCode, 0);
    QVERIFY(home.waitForLog("Received 'raise' message from another instance"));
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getwindowfocus"}), w, 5000);
    quit(home, p);
}

QTEST_GUILESS_MAIN(TestSignInWindow)
#include "tst_signinwindow.moc"
