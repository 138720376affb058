#include "api/accesstoken.h"
#include "app/seeds.h"
#include "settingshome.h"

#include <QFile>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

// Without a keyring (the session bus address points nowhere): the settings-file fallback.
class TestAccessToken : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scrambleIsItsOwnInverse_data();
    void scrambleIsItsOwnInverse();
    void storedFormMatchesReference();
    void noStoredValue();
    void fallbackRoundTrip();
    void removeClearsMemoryAndFile();
    void signOutWithoutKeyringIsRemembered();
    void zeroByteEndsToken();
    void nonAsciiTokenRoundTrip();
    void seedComesFromConfig();
};

void TestAccessToken::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(3000);
}

void TestAccessToken::scrambleIsItsOwnInverse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("abc.DEF-123_token");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10\x80", 4);
}

void TestAccessToken::scrambleIsItsOwnInverse()
{
    QFETCH(QByteArray, data);
    const QByteArray s = AccessToken::scramble(data);
    QCOMPARE(s.size(), data.size());
    if (data.size() > 3)
        QVERIFY(s != data);
    QCOMPARE(AccessToken::scramble(s), data);
    QCOMPARE(AccessToken::decode(AccessToken::encode(data)), data);
}

// The stored form against bytes made apart from the program: std::mt19937 seeded from a
// std::seed_seq of the built-in seed, each byte XORed with the top 8 bits of one draw,
// then standard Base64 with its padding.
void TestAccessToken::storedFormMatchesReference()
{
    SettingsHome home;
    const QByteArray reference("Sput76NmG7eEAQ==");
    QCOMPARE(AccessToken::encode("same-token"), reference);
    QCOMPARE(AccessToken::scramble("same-token").toHex(), QByteArray("4a9badefa3661bb78401"));
    AccessToken t;
    t.set(QStringLiteral("same-token"));
    QSettings s;
    QCOMPARE(s.value("Authentication/access_token").toByteArray(), reference);
}

void TestAccessToken::noStoredValue()
{
    SettingsHome home;
    AccessToken t;
    QVERIFY(t.isEmpty());
    QVERIFY(!t.keyringAvailable());
}

void TestAccessToken::fallbackRoundTrip()
{
    SettingsHome home;
    const QString secret = QStringLiteral("tok-3f9a.B_c");
    {
        AccessToken t;
        t.set(secret);
        QCOMPARE(t.value(), secret);
    }
    QFile f(home.settingsFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    QVERIFY(!file.contains(secret.toUtf8()));
    QVERIFY(file.contains("[Authentication]"));
    QVERIFY(isOwnerOnly(home.settingsFile()));
    {
        QSettings s;
        QCOMPARE(s.value("Authentication/access_token").userType(), int(QMetaType::QByteArray));
        QCOMPARE(AccessToken::decode(s.value("Authentication/access_token").toByteArray()),
                 secret.toUtf8());
    }
    AccessToken again;
    QCOMPARE(again.value(), secret);
}

void TestAccessToken::removeClearsMemoryAndFile()
{
    SettingsHome home;
    AccessToken t;
    t.set(QStringLiteral("abc"));
    t.remove();
    QVERIFY(t.isEmpty());
    QSettings s;
    QVERIFY(!s.contains("Authentication/access_token"));
    AccessToken next;
    QVERIFY(next.isEmpty());
}

void TestAccessToken::signOutWithoutKeyringIsRemembered()
{
    SettingsHome home;
    {
        AccessToken t;
        t.set(QStringLiteral("before"));
        t.remove();
    }
    {
        // The keyring could not be told: the mark stays until it can.
        QSettings s;
        QCOMPARE(s.value("Authentication/signed_out").toBool(), true);
        QVERIFY(!s.contains("Authentication/access_token"));
    }
    AccessToken next;
    QVERIFY(next.isEmpty());
    QCOMPARE(QSettings().value("Authentication/signed_out").toBool(), true);

    // A new sign-in ends the signed-out state.
    next.set(QStringLiteral("after"));
    QVERIFY(!QSettings().contains("Authentication/signed_out"));
    AccessToken again;
    QCOMPARE(again.value(), QStringLiteral("after"));
}

void TestAccessToken::zeroByteEndsToken()
{
    SettingsHome home;
    {
        QSettings s;
        s.setValue("Authentication/access_token", AccessToken::encode(QByteArray("ab\0cd", 5)));
    }
    AccessToken t;
    QCOMPARE(t.value(), QStringLiteral("ab"));
}

void TestAccessToken::nonAsciiTokenRoundTrip()
{
    SettingsHome home;
    const QString secret = QStringLiteral("t\u00e9-\u00fc-\u4e2d");
    {
        AccessToken t;
        t.set(secret);
    }
    AccessToken again;
    QCOMPARE(again.value(), secret);
}

void TestAccessToken::seedComesFromConfig()
{
    SettingsHome home;
    Seeds::reload();
    const QByteArray builtIn = AccessToken::encode("token");
    QDir().mkpath(home.appDataDir());
    QFile ini(home.appDataDir() + "/config.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("token_seed=12345\n");
    ini.close();
    Seeds::reload();
    const QByteArray configured = AccessToken::encode("token");
    QVERIFY(configured != builtIn);
    QCOMPARE(AccessToken::decode(configured), QByteArray("token"));
    QVERIFY(ini.remove());
    Seeds::reload();
}

TAVO_TEST_GUILESS_MAIN(TestAccessToken)
#include "tst_accesstoken.moc"
