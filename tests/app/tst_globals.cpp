#include "app/globals.h"

#include "api/baseapi.h"
#include "app/appconfig.h"
#include "app/privatefiles.h"
#include "app/updatecontroller.h"
#include "kits/qtawesome.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QPointer>
#include <QSqlDatabase>
#include <QtTest>
#include "testmain.h"

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }

    void instanceIsOne() { QCOMPARE(Globals::instance(), Globals::instance()); }

    // Before anything else touches them.
    void flagDefaults()
    {
        Globals *g = Globals::instance();
        QVERIFY(!g->isUninstall());
        QVERIFY(!g->isKeylogger());
        QVERIFY(!g->isVerboseMouseTracking());
        QVERIFY(!g->isAutostart());
        QVERIFY(!g->isStartHidden());
        QVERIFY(!g->isWayland());
        QVERIFY(!g->isGnome());
        QVERIFY(!g->isTimerActive());
        QVERIFY(!g->isRecording());
        QVERIFY(!g->isContinuousRecording());
        QVERIFY(g->allowMovingVideorecFrame());
        QVERIFY(g->showRipple());
        QVERIFY(g->showCursorJump());
        QVERIFY(!g->isFrameSizeLocked());
        QCOMPARE(g->lockedFrameSize(), QSize(0, 0));
        QVERIFY(g->lastSelectedArea(false).isNull());
        QVERIFY(g->lastSelectedArea(true).isNull());
        QVERIFY(g->hiddenProjects().isEmpty());
        QVERIFY(g->failedTimerIds().isEmpty());
        QVERIFY(!g->isClosing());
    }

    // The settings window's "Mouse effects on video" index maps onto two flags.
    void mouseEffects_data()
    {
        QTest::addColumn<bool>("ripple");
        QTest::addColumn<bool>("jump");
        QTest::newRow("both") << true << true;
        QTest::newRow("ripple only") << true << false;
        QTest::newRow("cursor jump only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void mouseEffects()
    {
        QFETCH(bool, ripple);
        QFETCH(bool, jump);
        Globals::instance()->setMouseEffects(ripple, jump);
        QCOMPARE(Globals::instance()->showRipple(), ripple);
        QCOMPARE(Globals::instance()->showCursorJump(), jump);
    }

    void selectedAreasAreSeparate()
    {
        Globals *g = Globals::instance();
        g->setLastSelectedArea(QRect(1, 2, 30, 40), true);
        QCOMPARE(g->lastSelectedArea(true), QRect(1, 2, 30, 40));
        QVERIFY(g->lastSelectedArea(false).isNull());
        g->setLastSelectedArea(QRect(), true);
    }

    void lastFolderRoundTrip()
    {
        TestHome home;
        Globals *g = Globals::instance();
        const QUrl url = QUrl::fromLocalFile(home.path() + QStringLiteral("/pictures dir"));
        g->setLastFolder(url);
        const QString file = home.appDataDir() + QStringLiteral("/lastFolder");
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QFileInfo(home.appDataDir()).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(g->lastFolder(), url);

        // The stored form is one QUrl in stream form.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDataStream in(&f);
        QUrl stored;
        in >> stored;
        QCOMPARE(stored, url);
    }

    // Writing the URL last read touches nothing; the member follows only reads.
    void lastFolderSameUrlWritesNothing()
    {
        TestHome home;
        Globals *g = Globals::instance();
        const QUrl first = QUrl::fromLocalFile(QStringLiteral("/tmp/a"));
        g->setLastFolder(first);
        QCOMPARE(g->lastFolder(), first);
        QFile::remove(home.appDataDir() + QStringLiteral("/lastFolder"));
        g->setLastFolder(first);
        QVERIFY(!QFileInfo::exists(home.appDataDir() + QStringLiteral("/lastFolder")));

        const QUrl second = QUrl::fromLocalFile(QStringLiteral("/tmp/b"));
        g->setLastFolder(second);
        QVERIFY(QFileInfo::exists(home.appDataDir() + QStringLiteral("/lastFolder")));
        QCOMPARE(g->lastFolder(), second);
    }

    // A missing or unreadable file leaves the folder last known.
    void lastFolderWithoutFileKeepsMember_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("cut short") << QByteArray("\x00\x00\x00\x40/tm", 7);
    }
    void lastFolderWithoutFileKeepsMember()
    {
        QFETCH(QByteArray, file);
        TestHome home;
        Globals *g = Globals::instance();
        const QUrl known = QUrl::fromLocalFile(home.path() + QStringLiteral("/known"));
        g->setLastFolder(known);
        QCOMPARE(g->lastFolder(), known);
        const QString path = home.appDataDir() + QStringLiteral("/lastFolder");
        QVERIFY(QFile::remove(path));
        if (!file.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QCOMPARE(g->lastFolder(), known);
    }

    // The one helper for the private data folder and its files.
    void ownerOnlyHelpers()
    {
        TestHome home;
        QVERIFY(AppConfig::ensureDataDir());
        QCOMPARE(AppConfig::dataDir(), home.appDataDir());
        const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(home.appDataDir()) & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString fresh = home.appDataDir() + QStringLiteral("/sub/fresh.db");
        QVERIFY(PrivateFiles::restrictFile(fresh));
        QVERIFY(QFile::exists(fresh));
        QVERIFY(isOwnerOnly(fresh));

        const QString open = home.appDataDir() + QStringLiteral("/open.txt");
        QFile f(open);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
        f.close();
        QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
        QVERIFY(!isOwnerOnly(open));
        QVERIFY(PrivateFiles::restrictFile(open));
        QVERIFY(isOwnerOnly(open));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("kept"));
    }

    void versionStrings()
    {
        QCOMPARE(Globals::appVersion(), QStringLiteral("0.1.446"));
        QCOMPARE(Globals::appVersionNumber(), QVersionNumber(0, 1, 446));
        QVERIFY(Globals::versionAndOs().startsWith(QStringLiteral("0.1.446 ")));
        QCOMPARE(Globals::productAndVersion(), QStringLiteral("Tavo 0.1.446"));
        QCOMPARE(Globals::osId(), 0);
    }

    void audioFormat()
    {
        const QAudioFormat f = Globals::audioFormat();
        QCOMPARE(f.sampleRate(), 44100);
        QCOMPARE(f.channelCount(), 2);
        QCOMPARE(f.sampleSize(), 16);
        QCOMPARE(f.codec(), QStringLiteral("audio/pcm"));
        QCOMPARE(f.byteOrder(), QAudioFormat::LittleEndian);
        QCOMPARE(f.sampleType(), QAudioFormat::SignedInt);
    }

    void constants()
    {
        QVERIFY(!scaleMetricExtra.contains(175));
        QCOMPARE(scaleMetricExtra.value(125), 4);
        QCOMPARE(scaleMetricExtra.size(), 10);
        QVERIFY(screenshotStatsUrlTemplate.arg(QStringLiteral("acme"))
                    .startsWith(QStringLiteral("https://acme.")));
        QCOMPARE(drawBlackColor, QColor(0, 0, 0));
        QCOMPARE(drawRedColor.name(), QStringLiteral("#da0000"));
    }

    // Each getter makes its service once.
    void gettersKeepOneService()
    {
        TestHome home;
        Globals *g = Globals::instance();
        QVERIFY(g->settings());
        QCOMPARE(g->settings(), g->settings());
        QVERIFY(g->options());
        QCOMPARE(g->options(), g->options());
        QVERIFY(g->trayActions());
        QCOMPARE(g->trayActions(), g->trayActions());
        QVERIFY(g->updateController());
        QCOMPARE(g->updateController(), g->updateController());
        QVERIFY(g->awesome());
        QCOMPARE(g->awesome(), g->awesome());
        QCOMPARE(g->awesome()->parent(), QCoreApplication::instance());
    }

    // Services go with shutdown(), while the application object still exists.
    // Last: every service holding Qt objects is gone once shutdown() returns.
    void shutdownReleasesServices()
    {
        TestHome home;
        Globals *g = Globals::instance();
        QPointer<Settings> settings = g->settings();
        QPointer<Options> options = g->options();
        QPointer<UpdateController> updates = g->updateController();
        QPointer<QNetworkAccessManager> network = BaseAPI::sharedNetworkManager().data();
        QVERIFY(settings && options && updates && network);
        QVERIFY(g->initRuntimeDb());
        QVERIFY(QSqlDatabase::connectionNames().contains(QStringLiteral("dbRuntimeConnection")));

        g->shutdown();
        QVERIFY(g->isClosing());
        QVERIFY(!settings);
        QVERIFY(!options);
        QVERIFY(!updates);
        QVERIFY(!network);
        QVERIFY(!QSqlDatabase::connectionNames().contains(QStringLiteral("dbRuntimeConnection")));
    }
};

TAVO_TEST_MAIN(TestGlobals)
#include "tst_globals.moc"
