#include "kits/singleapplication.h"
#include "processrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>

// The test process is itself the primary instance of a private runtime folder; the
// other instances are this executable started again in one of the child modes below.
class TestSingleApplication : public QObject
{
    Q_OBJECT
public:
    explicit TestSingleApplication(SingleApplication *app) : m_app(app) {}

private slots:
    void primaryOwnsSocketForUserOnly();
    void secondarySendsMessage_data();
    void secondarySendsMessage();
    void oversizedMessageIsRefused();
    void brokenFramesAreDropped();
    void otherRuntimeFolderIsAnotherInstance();
    void deadPrimaryLeavesNoLock();
    void secondaryTakesOverWhenPrimaryEnds();
    void holderOfTheInstanceIsNamed();

private:
    ProcessResult child(const QStringList &args, const QString &runtimeDir = QString(),
                        int timeoutMs = 10000);
    QProcess *startChild(const QStringList &args, const QString &runtimeDir);
    SingleApplication *m_app;
};

ProcessResult TestSingleApplication::child(const QStringList &args, const QString &runtimeDir,
                                           int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!runtimeDir.isEmpty())
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
    return runProcess(QCoreApplication::applicationFilePath(), args, env, timeoutMs);
}

QProcess *TestSingleApplication::startChild(const QStringList &args, const QString &runtimeDir)
{
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), args);
    return p;
}

void TestSingleApplication::primaryOwnsSocketForUserOnly()
{
    QVERIFY(m_app->isPrimary());
    QVERIFY(m_app->serverName().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(m_app->serverName()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(int(st.st_mode & 0077), 0);
}

void TestSingleApplication::secondarySendsMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("raise") << QByteArray("raise");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << QByteArray("a\0b\nc", 5);
    QTest::newRow("largest") << QByteArray(SingleApplication::maxMessageSize, 'y');
}

void TestSingleApplication::secondarySendsMessage()
{
    QFETCH(QByteArray, message);
    QSignalSpy spy(m_app, &SingleApplication::receivedMessage);
    QSignalSpy started(m_app, &SingleApplication::instanceStarted);
    // Long messages are made by the child itself (an argument has a size limit).
    const QStringList args = message.size() > 1000
                                 ? QStringList{"--send-size", QString::number(message.size())}
                                 : QStringList{"--send", QString::fromLatin1(message.toHex())};
    QProcess *p = startChild(args, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QCOMPARE(spy.at(0).at(1).toByteArray(), message);
    QVERIFY(spy.at(0).at(0).toUInt() > 0);
    QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(10000));
    QCOMPARE(p->readAllStandardOutput().trimmed(), QByteArray("secondary sent"));
    QCOMPARE(p->exitCode(), 0);
    // Without the notification option a secondary start is only its message.
    QCOMPARE(started.count(), 0);
}

void TestSingleApplication::oversizedMessageIsRefused()
{
    QSignalSpy spy(m_app, &SingleApplication::receivedMessage);
    ProcessResult r = child({"--send-size", QString::number(SingleApplication::maxMessageSize + 1)},
                            qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QCOMPARE(r.out.trimmed(), QByteArray("secondary refused"));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0);
}

void TestSingleApplication::brokenFramesAreDropped()
{
    QSignalSpy spy(m_app, &SingleApplication::receivedMessage);
    // Junk, a length beyond the limit, and a frame cut short: none gives a message.
    const QList<QByteArray> frames = {
        QByteArray("GET / HTTP/1.0\r\n\r\n"),
        QByteArray("TAVO1") + QByteArray("\0\0\0\1", 4) + QByteArray("\x7f\xff\xff\xff", 4),
        QByteArray("TAVO1") + QByteArray("\0\0\0\1", 4) + QByteArray("\0\0\0\x10", 4) + "short",
    };
    for (const QByteArray &frame : frames) {
        QLocalSocket s;
        s.connectToServer(m_app->serverName());
        QVERIFY(s.waitForConnected(2000));
        s.write(frame);
        QVERIFY(s.waitForBytesWritten(2000));
        QTest::qWait(50);
        s.disconnectFromServer();
    }
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0);
    // A good message still gets through afterwards.
    ProcessResult r = child({"--send", QString::fromLatin1(QByteArray("quit").toHex())},
                            qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QCOMPARE(r.out.trimmed(), QByteArray("secondary sent"));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray("quit"));
}

void TestSingleApplication::otherRuntimeFolderIsAnotherInstance()
{
    QTemporaryDir other;
    ProcessResult r = child({"--send", "00"}, other.path());
    QCOMPARE(r.out.trimmed(), QByteArray("primary"));
}

void TestSingleApplication::deadPrimaryLeavesNoLock()
{
    QTemporaryDir dir;
    QProcess *p = startChild({"--serve"}, dir.path());
    QVERIFY(p->waitForReadyRead(10000));
    QCOMPARE(p->readLine().trimmed(), QByteArray("primary"));
    p->kill();
    QVERIFY(p->waitForFinished(5000));
    // The lock of a killed process is stale at once: the next start is primary.
    ProcessResult r = child({"--send", "00"}, dir.path());
    QCOMPARE(r.out.trimmed(), QByteArray("primary"));
}

void TestSingleApplication::secondaryTakesOverWhenPrimaryEnds()
{
    QTemporaryDir dir;
    QProcess *first = startChild({"--serve"}, dir.path());
    QVERIFY(first->waitForReadyRead(10000));
    QCOMPARE(first->readLine().trimmed(), QByteArray("primary"));

    QProcess *second = startChild({"--takeover"}, dir.path());
    QVERIFY(second->waitForReadyRead(10000));
    QCOMPARE(second->readLine().trimmed(), QByteArray("secondary"));

    // The first one ends on "quit"; the second then owns the instance and serves it.
    ProcessResult r =
        child({"--send", QString::fromLatin1(QByteArray("quit").toHex())}, dir.path());
    QCOMPARE(r.out.trimmed(), QByteArray("secondary sent"));
    QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(5000));
    QVERIFY(second->waitForReadyRead(5000));
    QCOMPARE(second->readLine().trimmed(), QByteArray("became primary"));
    r = child({"--send", QString::fromLatin1(QByteArray("quit").toHex())}, dir.path());
    QCOMPARE(r.out.trimmed(), QByteArray("secondary sent"));
    QVERIFY(second->waitForFinished(5000));
    QCOMPARE(second->exitCode(), 0);
}

// A restart tells its predecessor by the process that holds the instance.
void TestSingleApplication::holderOfTheInstanceIsNamed()
{
    QCOMPARE(m_app->primaryProcessId(), QCoreApplication::applicationPid());
    ProcessResult r = child({"--holder"}, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QCOMPARE(r.out.trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
    // Alone in its folder the child holds the instance itself.
    QTemporaryDir other;
    r = child({"--holder"}, other.path());
    const QList<QByteArray> words = r.out.trimmed().split(' ');
    QCOMPARE(words.size(), 2);
    QCOMPARE(words.at(0), words.at(1));
}

static int runChild(SingleApplication &app, const QStringList &args)
{
    auto say = [](const char *text) {
        std::printf("%s\n", text);
        std::fflush(stdout);
    };
    const QString mode = args.value(1);
    if (mode == "--send" || mode == "--send-size") {
        if (app.isPrimary()) {
            say("primary");
            return 0;
        }
        const QByteArray message = mode == "--send" ? QByteArray::fromHex(args.value(2).toLatin1())
                                                    : QByteArray(args.value(2).toInt(), 'y');
        say(app.sendMessage(message, 2000) ? "secondary sent" : "secondary refused");
        return 0;
    }
    if (mode == "--holder") {
        const QByteArray holder = QByteArray::number(app.primaryProcessId());
        say(app.isPrimary()
                ? (holder + ' ' + QByteArray::number(QCoreApplication::applicationPid()))
                      .constData()
                : holder.constData());
        return 0;
    }
    auto serve = [&app] {
        QObject::connect(&app, &SingleApplication::receivedMessage, &app,
                         [&app](quint32, const QByteArray &message) {
                             if (message == "quit")
                                 app.quit();
                         });
        QTimer::singleShot(20000, &app, [&app] { app.exit(3); });
        return app.exec();
    };
    if (mode == "--serve") {
        say(app.isPrimary() ? "primary" : "secondary");
        return serve();
    }
    if (mode == "--takeover") {
        say(app.isPrimary() ? "primary" : "secondary");
        QObject::connect(&app, &SingleApplication::becamePrimary, &app,
                         [&say] { say("became primary"); });
        app.takeOverWhenFree(50);
        return serve();
    }
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("TavoKitTest");
    const bool isChild = argc > 1 && QByteArray(argv[1]).startsWith("--") &&
                         QByteArray(argv[1]) != "--" &&
                         !QByteArray(argv[1]).startsWith("-platform");
    // Children share the runtime folder of the test that started them.
    QScopedPointer<QTemporaryDir> runtime;
    if (!isChild) {
        runtime.reset(new QTemporaryDir);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    SingleApplication app(argc, argv, true,
                          SingleApplication::User | SingleApplication::ExcludeAppVersion |
                              SingleApplication::ExcludeAppPath,
                          1000);
    if (isChild)
        return runChild(app, QCoreApplication::arguments());
    TestSingleApplication test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
