// The real program's continuous recording, driven through its tray menu: a save into a
// folder that cannot be made keeps the recording aside, and that file stays as it was
// while the recording runs again, across a quit and a new start, and while the new run
// records.
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

namespace {

// The longest wait for a step of the program (a start, a menu, a recording). With every
// test started at once a start alone was seen to take over 15 s; a step that works ends
// the wait at once, so only a failure waits this long.
constexpr int programWaitMs = 60000;

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The window's rectangle on the screen.
QRect windowRect(const QString &window)
{
    const QString shell = ProgramDriver::xdotool({"getwindowgeometry", "--shell", window});
    const auto value = [&shell](const char *name) {
        return QRegularExpression(QStringLiteral("\\b%1=(-?\\d+)").arg(QLatin1String(name)))
            .match(shell)
            .captured(1)
            .toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

QSize windowSize(const QString &window)
{
    return windowRect(window).size();
}

// The panel that holds the tray.
QRect panelRect()
{
    const QStringList panels = ProgramDriver::xdotool({"search", "--onlyvisible", "--class",
                                                       "trayer"})
                                   .split('\n', Qt::SkipEmptyParts);
    QRect panel;
    for (const QString &w : panels)
        panel |= windowRect(w);
    return panel;
}

} // namespace

class TestContinuousKeptRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void keptRecordingOutlivesTheRestart();

private:
    // Signs in through the form and waits for the main page.
    bool signIn(QProcess *p);
    // The program's icon once the panel has taken it into its tray: before that it shows
    // elsewhere for a moment, and a click there opens nothing.
    QString trayIcon(QProcess *p);
    // Opens the tray menu and takes the entry `fromBottom` places above its last one.
    bool trayEntry(QProcess *p, int fromBottom);
    // Switches the continuous recording on through the tray; the region selector that
    // the first start asks with is left with Esc (the whole screen). True once the
    // recording writes its file.
    bool switchOn(ProgramHome &home, QProcess *p);
    // The region selector over the whole screen, empty when none shows now.
    QString selectorWindow(QProcess *p);
    // The recording the program writes in its private folder, empty when none.
    QString recordingFile(ProgramHome &home) const;

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestContinuousKeptRestart::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    if (ProgramDriver::xdotool({"search", "--class", "trayer"}).isEmpty())
        QSKIP("needs the panel's tray of scripts/test.sh");
    QVERIFY(m_service.start());
}

void TestContinuousKeptRestart::cleanup()
{
    m_driver.killAll();
}

bool TestContinuousKeptRestart::signIn(QProcess *p)
{
    if (m_driver.windowOf(p).isEmpty())
        return false;
    QTest::qWait(300);
    ProgramDriver::type("user1@example.test");
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
    return !m_driver.windowNamed(p, "Worked today", programWaitMs).isEmpty();
}

QString TestContinuousKeptRestart::trayIcon(QProcess *p)
{
    QElapsedTimer t;
    t.start();
    QString last;
    QRect lastRect;
    do {
        const QRect panel = panelRect();
        QString icon;
        QRect iconRect;
        for (const QString &w : m_driver.windowsOf(p)) {
            const QRect r = windowRect(w);
            if (!r.isEmpty() && r.width() <= 64 && r.height() <= 64 && panel.contains(r)) {
                icon = w;
                iconRect = r;
                break;
            }
        }
        // Docked, and in the same place over two looks.
        if (!icon.isEmpty() && icon == last && iconRect == lastRect)
            return icon;
        last = icon;
        lastRect = iconRect;
        QTest::qWait(100);
    } while (t.elapsed() < scaledMs(programWaitMs));
    QStringList seen;
    for (const QString &w : m_driver.windowsOf(p)) {
        const QRect r = windowRect(w);
        seen << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    const QRect panel = panelRect();
    qWarning("no tray icon of the program in the panel (%d,%d %dx%d) among: %s", panel.x(),
             panel.y(), panel.width(), panel.height(), qPrintable(seen.join("; ")));
    return QString();
}

bool TestContinuousKeptRestart::trayEntry(QProcess *p, int fromBottom)
{
    const QString icon = trayIcon(p);
    if (icon.isEmpty())
        return false;
    const QStringList known = m_driver.windowsOf(p);
    ProgramDriver::xdotool({"mousemove", "--window", icon, "4", "4", "click", "3"});
    if (m_driver.newWindowOf(p, known, scaledMs(programWaitMs)).isEmpty()) {
        qWarning("the tray menu did not open");
        return false;
    }
    QTest::qWait(200);
    // With nothing chosen, Up starts at the last entry (Quit).
    for (int i = 0; i <= fromBottom; ++i)
        ProgramDriver::key("Up");
    ProgramDriver::key("Return");
    return true;
}

QString TestContinuousKeptRestart::recordingFile(ProgramHome &home) const
{
    QDirIterator it(home.home().path() + "/tmp", {"continious_tmp.mp4"}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QString TestContinuousKeptRestart::selectorWindow(QProcess *p)
{
    const QStringList screen =
        ProgramDriver::xdotool({"getdisplaygeometry"}).split(' ', Qt::SkipEmptyParts);
    if (screen.size() != 2)
        return QString();
    const QSize full(screen.at(0).toInt(), screen.at(1).toInt());
    for (const QString &w : m_driver.windowsOf(p)) {
        if (windowSize(w) == full)
            return w;
    }
    return QString();
}

bool TestContinuousKeptRestart::switchOn(ProgramHome &home, QProcess *p)
{
    // Off, the menu ends with the switch and Quit.
    if (!trayEntry(p, 1))
        return false;
    // The selector may come late on a loaded machine, and an Esc pressed while it was
    // still being set up may be lost: Esc goes again while it shows.
    int escapes = 0;
    QElapsedTimer t, shown;
    t.start();
    while (t.elapsed() < scaledMs(programWaitMs)) {
        const QString file = recordingFile(home);
        if (!file.isEmpty() && QFileInfo(file).size() > 0)
            return true;
        if (selectorWindow(p).isEmpty()) {
            shown.invalidate();
        } else if (!shown.isValid()) {
            shown.start();
        } else if (shown.elapsed() >= 300 + 1000 * escapes) {
            ProgramDriver::key("Escape");
            ++escapes;
        }
        QTest::qWait(100);
    }
    qWarning("no recording file (Esc pressed %d times on the region selector); the program's "
             "log:\n%s",
             escapes, qPrintable(home.logTail()));
    return false;
}

void TestContinuousKeptRestart::keptRecordingOutlivesTheRestart()
{
    ProgramHome home;
    QTemporaryDir recordings;
    QFile plain(recordings.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    {
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("user1@example.test/agreeToScreenshot", true);
        // A folder under a plain file can never be made: every copy fails.
        s.setValue("AppSettings/recordingDir", plain.fileName() + "/videos");
        s.setValue("AppSettings/videorecMaxFPS", 10);
        s.setValue("AppSettings/useAudioDevice", false);
    }

    QProcess *p = m_driver.start(home, m_service);
    QVERIFY(signIn(p));
    QCOMPARE(recordingFile(home), QString());
    QVERIFY(switchOn(home, p));
    QTest::qWait(3000);
    // On, the menu ends with the switch, "Save last screen recording" and Quit. A save
    // before the first complete stretch finds nothing and is asked again.
    bool saved = false;
    for (int i = 0; i < 10 && !saved; ++i) {
        QVERIFY(trayEntry(p, 1));
        QElapsedTimer t;
        t.start();
        while (!(saved = home.log().contains("Continuous recording kept in")) &&
               home.log().count("nothing buffered to save yet") == i &&
               t.elapsed() < scaledMs(15000))
            QTest::qWait(100);
        if (!saved)
            QTest::qWait(1000);
    }
    QVERIFY2(saved, qPrintable(home.logTail()));
    const QRegularExpressionMatch named =
        QRegularExpression("Continuous recording kept in (\\S+)").match(home.log());
    QVERIFY(named.hasMatch());
    const QString kept = named.captured(1);
    QCOMPARE(kept, home.home().appDataDir() + "/kept-recordings/continuous_kept.mp4");
    QVERIFY(home.log().contains("The recording is kept in:\n" + kept));
    const QByteArray digest = fileDigest(kept);
    QVERIFY(QFileInfo(kept).size() > 1000);

    // On again: the new recording runs beside the kept one.
    QCOMPARE(recordingFile(home), QString());
    QVERIFY(switchOn(home, p));
    QTest::qWait(3000);
    QCOMPARE(fileDigest(kept), digest);

    // Quit while recording, and start again.
    QVERIFY(ProgramDriver::quit(home, p));
    QCOMPARE(fileDigest(kept), digest);
    p = m_driver.start(home, m_service);
    if (m_driver.windowNamed(p, "Worked today", programWaitMs).isEmpty()) {
        QStringList names;
        for (const QString &w : m_driver.windowsOf(p))
            names << ProgramDriver::windowName(w) + " " + QString::number(windowSize(w).width());
        QFAIL(qPrintable("no main page; windows: " + names.join("; ") + "\n" + home.log()));
    }
    QCOMPARE(fileDigest(kept), digest);

    // The new run records, and quits, beside it; the last run's private folder is gone.
    QCOMPARE(recordingFile(home), QString());
    QVERIFY(switchOn(home, p));
    QTest::qWait(3000);
    QCOMPARE(fileDigest(kept), digest);
    QVERIFY(ProgramDriver::quit(home, p));
    QCOMPARE(fileDigest(kept), digest);
    QCOMPARE(QDir(QFileInfo(kept).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"continuous_kept.mp4"});
}

TAVO_TEST_GUILESS_MAIN(TestContinuousKeptRestart)
#include "tst_continuouskeptrestart.moc"
