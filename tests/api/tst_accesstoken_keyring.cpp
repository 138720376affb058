#include "processrunner.h"
#include "settingshome.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

// The token through a real gnome-keyring in a private D-Bus session, across restarts,
// and the fallback to the settings file when no keyring answers.
class TestAccessTokenKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void survivesRestartInKeyring();
    void fallbackThenMigration();
    void signInDuringKeyringOutageWins();
    void signOutDuringKeyringOutageHolds();
    void signInAfterSignOutDuringOutage();

private:
    struct Probe
    {
        QString token;
        bool keyring = false;
    };
    Probe run(const TestHome &home, bool withKeyring, const QStringList &args);
    static QStringList filesContaining(const QString &dir, const QByteArray &needle);
    static bool settingsHoldToken(const TestHome &home);

    QTemporaryDir m_keyringHome;
    QTemporaryDir m_runtime;
};

void TestAccessTokenKeyring::initTestCase()
{
    for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
    }
    QVERIFY(m_keyringHome.isValid());
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestAccessTokenKeyring::Probe TestAccessTokenKeyring::run(const TestHome &home, bool withKeyring,
                                                          const QStringList &args)
{
    QProcessEnvironment env = home.environment();
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    ProcessResult r;
    if (withKeyring) {
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        r = runProcess(QStringLiteral(TAVO_TEST_SUPPORT_DIR "/with-keyring.sh"),
                       QStringList{m_keyringHome.path(), QStringLiteral(TOKEN_PROBE)} + args, env,
                       30000);
    } else {
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavo-bus");
        r = runProcess(QStringLiteral(TOKEN_PROBE), args, env, 30000);
    }
    Probe p;
    [&] { QVERIFY2(r.started && !r.timedOut && r.exitCode == 0, r.err.constData()); }();
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.startsWith("token="))
            p.token = QString::fromUtf8(line.mid(6));
        else if (line.startsWith("keyring="))
            p.keyring = line.endsWith('1');
    }
    return p;
}

QStringList TestAccessTokenKeyring::filesContaining(const QString &dir, const QByteArray &needle)
{
    QStringList hits;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
            hits << f.fileName();
    }
    return hits;
}

bool TestAccessTokenKeyring::settingsHoldToken(const TestHome &home)
{
    QFile f(home.settingsFile());
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("access_token");
}

void TestAccessTokenKeyring::survivesRestartInKeyring()
{
    TestHome home;
    const QString secret = QStringLiteral("kr-7d1e9c2b4a");
    Probe p = run(home, true, {"set", secret});
    QVERIFY2(p.keyring, "no keyring answered in the private session");
    QCOMPARE(p.token, secret);

    p = run(home, true, {"get"});
    QCOMPARE(p.token, secret);
    QVERIFY(!settingsHoldToken(home));
    QVERIFY(QFile::exists(home.logFile()));
    QCOMPARE(filesContaining(home.path(), secret.toUtf8()), QStringList());

    p = run(home, true, {"remove"});
    QVERIFY(p.token.isEmpty());
    p = run(home, true, {"get"});
    QVERIFY(p.token.isEmpty());
}

void TestAccessTokenKeyring::fallbackThenMigration()
{
    TestHome home;
    const QString secret = QStringLiteral("fb-0a1b2c3d4e");
    Probe p = run(home, false, {"set", secret});
    QVERIFY(!p.keyring);
    QVERIFY(settingsHoldToken(home));
    QVERIFY(isOwnerOnly(home.settingsFile()));

    // Survives a restart, and another writer of the file keeps it private.
    p = run(home, false, {"touch"});
    QCOMPARE(p.token, secret);
    QVERIFY(isOwnerOnly(home.settingsFile()));
    QCOMPARE(filesContaining(home.appDataDir(), secret.toUtf8()), QStringList());

    // A keyring appears: the token moves there and leaves the file.
    p = run(home, true, {"get"});
    QVERIFY(p.keyring);
    QCOMPARE(p.token, secret);
    QVERIFY(!settingsHoldToken(home));
    p = run(home, false, {"get"});
    QVERIFY(p.token.isEmpty());
    p = run(home, true, {"remove"});
    p = run(home, true, {"get"});
    QVERIFY(p.token.isEmpty());
}

// A sign-in while the keyring is away leaves the newer token in the file; once the keyring
// answers again, that token (not the keyring's older one) is kept and moved there.
void TestAccessTokenKeyring::signInDuringKeyringOutageWins()
{
    TestHome home;
    const QString older = QStringLiteral("old-5e6f7a8b");
    const QString newer = QStringLiteral("new-9c0d1e2f");
    Probe p = run(home, true, {"set", older});
    QVERIFY(p.keyring);
    p = run(home, false, {"set", newer});
    QVERIFY(!p.keyring);
    QVERIFY(settingsHoldToken(home));

    p = run(home, true, {"get"});
    QCOMPARE(p.token, newer);
    QVERIFY(!settingsHoldToken(home));
    p = run(home, true, {"get"});
    QCOMPARE(p.token, newer);
    run(home, true, {"remove"});
}

// A sign-out while the keyring is away cannot delete the keyring's entry; the next start
// with the keyring uses no token and deletes the entry.
void TestAccessTokenKeyring::signOutDuringKeyringOutageHolds()
{
    TestHome home;
    const QString secret = QStringLiteral("so-1a2b3c4d5e");
    Probe p = run(home, true, {"set", secret});
    QVERIFY(p.keyring);
    p = run(home, false, {"remove"});
    QVERIFY(!p.keyring);
    QVERIFY(p.token.isEmpty());

    p = run(home, true, {"get"});
    QVERIFY(p.keyring);
    QVERIFY(p.token.isEmpty());
    // The entry itself is gone: without the settings file (and its mark) nothing comes back.
    QVERIFY(QFile::remove(home.settingsFile()));
    p = run(home, true, {"get"});
    QVERIFY(p.keyring);
    QVERIFY(p.token.isEmpty());
    QCOMPARE(filesContaining(home.path(), secret.toUtf8()), QStringList());
}

// A sign-in after such a sign-out, still without the keyring, is the token to use.
void TestAccessTokenKeyring::signInAfterSignOutDuringOutage()
{
    TestHome home;
    const QString older = QStringLiteral("gone-6f7e8d9c");
    const QString newer = QStringLiteral("back-0b1c2d3e");
    QVERIFY(run(home, true, {"set", older}).keyring);
    run(home, false, {"remove"});
    run(home, false, {"set", newer});
    Probe p = run(home, true, {"get"});
    QCOMPARE(p.token, newer);
    QVERIFY(!settingsHoldToken(home));
    QVERIFY(QFile::remove(home.settingsFile()));
    p = run(home, true, {"get"});
    QCOMPARE(p.token, newer);
    run(home, true, {"remove"});
}

TAVO_TEST_GUILESS_MAIN(TestAccessTokenKeyring)
#include "tst_accesstoken_keyring.moc"
