#include "testmain.h"
#include "processrunner.h"
#include "programhome.h"
#include "testhome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

const QRegularExpression kRecord(
    QStringLiteral(R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})\] \[log\] \[(\w+)\] (.*)$)"));

const QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kPrivateDir = kPrivateFile | QFile::ExeOwner;

ProcessResult runProbe(const TestHome &home, const QStringList &args)
{
    return runProcess(QStringLiteral(LOGGING_PROBE), args, home.environment(), 60000);
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    if (!all.isEmpty() && !all.endsWith('\n'))
        return {QStringLiteral("<last line not ended>")};
    return QString::fromUtf8(all).split('\n', Qt::SkipEmptyParts);
}

QFile::Permissions ownerPermissions(const QString &path)
{
    return QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace

class LoggingTest : public QObject
{
    Q_OBJECT

private slots:
    void record_data();
    void record();
    void appendsToExistingLogAndKeepsItPrivate();
    void rotatesIntoThreeCopies();
    void threadsWriteWholeLines();
    void loggingThroughExit();
    void unwritableDataFolder_data();
    void unwritableDataFolder();
    void unwritableDataFolderProgramRunsOn();
};

void LoggingTest::record_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("level");
    QTest::newRow("debug") << "debug"
                           << "a debug line"
                           << "debug";
    QTest::newRow("info") << "info"
                          << "an info line"
                          << "info";
    QTest::newRow("warning") << "warning"
                             << "a warning line"
                             << "warning";
    QTest::newRow("critical") << "critical"
                              << "a critical line"
                              << "error";
    QTest::newRow("fatal") << "fatal"
                           << "a fatal line"
                           << "critical";
    QTest::newRow("braces") << "info"
                            << "{} {0} {:x} {{}} %s %1 {"
                            << "info";
    QTest::newRow("utf-8") << "warning" << QString::fromUtf8("Grüße — ☃ \"quoted\"") << "warning";
}

void LoggingTest::record()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, level);
    TestHome home;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const ProcessResult r = runProbe(home, {"one", type, text});
    QVERIFY(r.started);
    if (type == QLatin1String("fatal"))
        QCOMPARE(r.exitStatus, QProcess::CrashExit); // qFatal aborts after the record
    else
        QCOMPARE(r.exitCode, 0);

    const QStringList lines = readLines(home.logFile());
    QCOMPARE(lines.size(), 1);
    const QRegularExpressionMatch m = kRecord.match(lines.first());
    QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
    QCOMPARE(m.captured(2), level);
    QCOMPARE(m.captured(3), text);
    // Local time, to the millisecond.
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss.zzz");
    QVERIFY(stamp.isValid());
    QVERIFY2(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(1),
             qPrintable(m.captured(1)));
}

void LoggingTest::appendsToExistingLogAndKeepsItPrivate()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.appDataDir()));
    QFile::setPermissions(home.appDataDir(), kPrivateDir | QFile::ReadOther | QFile::ExeOther);
    {
        QFile f(home.logFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old line\n");
    }
    QFile::setPermissions(home.logFile(), kPrivateFile | QFile::ReadOther);

    QCOMPARE(runProbe(home, {"one", "info", "new line"}).exitCode, 0);
    QCOMPARE(runProbe(home, {"one", "info", "third line"}).exitCode, 0);

    const QStringList lines = readLines(home.logFile());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("old line"));
    QVERIFY(lines[1].endsWith("] [log] [info] new line"));
    QVERIFY(lines[2].endsWith("] [log] [info] third line"));
    QCOMPARE(ownerPermissions(home.logFile()), kPrivateFile);
    QCOMPARE(ownerPermissions(home.appDataDir()), kPrivateDir);
}

void LoggingTest::rotatesIntoThreeCopies()
{
    TestHome home;
    const ProcessResult r = runProbe(home, {"fill", QString::number(21 * 1024 * 1024)});
    QCOMPARE(r.exitCode, 0);

    const QStringList files = QDir(home.appDataDir()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({"logs.1.txt", "logs.2.txt", "logs.3.txt", "logs.txt"}));
    const QString payload(1000, 'x');
    for (const QString &name : files) {
        const QString path = home.appDataDir() + "/" + name;
        QVERIFY2(QFileInfo(path).size() <= 5242880, qPrintable(name));
        QCOMPARE(ownerPermissions(path), kPrivateFile);
        const QStringList lines = readLines(path);
        QVERIFY2(!lines.isEmpty(), qPrintable(name));
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = kRecord.match(line);
            QVERIFY2(m.hasMatch() && m.captured(3) == payload, qPrintable(name));
        }
    }
    // The rotated copies are full, the current file holds the rest.
    QVERIFY(QFileInfo(home.appDataDir() + "/logs.1.txt").size() > 5242880 - 2000);
}

void LoggingTest::threadsWriteWholeLines()
{
    TestHome home;
    const int threads = 8;
    const int perThread = 2000;
    const ProcessResult r =
        runProbe(home, {"threads", QString::number(threads), QString::number(perThread)});
    QCOMPARE(r.exitCode, 0);

    const QRegularExpression text(QStringLiteral("^t(\\d+) n(\\d+) p{200}$"));
    QVector<int> next(threads, 0);
    const QStringList lines = readLines(home.logFile());
    QCOMPARE(lines.size(), threads * perThread);
    for (const QString &line : lines) {
        const QRegularExpressionMatch record = kRecord.match(line);
        QVERIFY2(record.hasMatch(), qPrintable(line));
        const QRegularExpressionMatch m = text.match(record.captured(3));
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const int t = m.captured(1).toInt();
        QVERIFY(t >= 0 && t < threads);
        // Each thread's lines arrive whole and in its own order.
        QCOMPARE(m.captured(2).toInt(), next[t]++);
    }
}

// exit() destroys static objects while a thread still logs and a later destructor logs:
// the process ends with its code, and the later messages still reach the log whole.
void LoggingTest::loggingThroughExit()
{
    for (int run = 0; run < 20; ++run) {
        TestHome home;
        const ProcessResult r = runProbe(home, {"exit"});
        QVERIFY(endedWith(r, 1, "the probe"));
        QFile f(home.logFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The thread may be stopped amid its last line by the end of the process.
        lines.removeLast();
        QVERIFY(lines.size() > 2);
        for (const QString &line : lines)
            QVERIFY2(kRecord.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.filter(QStringLiteral("calling exit")).size() == 1);
        QCOMPARE(lines.filter(QStringLiteral("logged by a static object at exit")).size(), 1);
    }
}

void LoggingTest::unwritableDataFolder_data()
{
    QTest::addColumn<QString>("fileAt");
    QTest::newRow("data home is a file") << "data home";
    QTest::newRow("program folder is a file") << "program folder";
}

void LoggingTest::unwritableDataFolder()
{
    QFETCH(QString, fileAt);
    TestHome home;
    QString blocked = home.dataDir();
    if (fileAt == QLatin1String("program folder")) {
        blocked = home.appDataDir();
        QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
    } else {
        QVERIFY(QDir(blocked).removeRecursively());
    }
    {
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    const ProcessResult r = runProbe(home, {"one", "info", "hello"});
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains("\"" + home.appDataDir() + "\" isn't created;"), qPrintable(err));
    QVERIFY2(err.contains("Log initialization failed: "), qPrintable(err));
    // The program goes on with Qt's default output.
    QVERIFY2(err.contains("hello"), qPrintable(err));
    QVERIFY(!QFileInfo(home.logFile()).isFile());
}

void LoggingTest::unwritableDataFolderProgramRunsOn()
{
    ProgramHome home;
    QVERIFY(QDir(home.home().dataDir()).removeRecursively());
    {
        QFile f(home.home().dataDir());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env = home.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Through the launcher: the main process's warning is relayed to standard error,
    // and the program goes on to its event loop.
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(tavoExecutable(), QStringList());
    QVERIFY(launcher.waitForStarted());
    QByteArray err;
    QElapsedTimer t;
    t.start();
    while (!err.contains("MainWindow::readSettings adjusted geometry:") && t.elapsed() < 10000) {
        launcher.waitForReadyRead(100);
        err += launcher.readAllStandardError();
    }
    QVERIFY2(err.contains("Log initialization failed: "), err.constData());
    QVERIFY2(err.contains("Started"), err.constData());
    QVERIFY2(err.contains("MainWindow::readSettings adjusted geometry:"), err.constData());

    const ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, env);
    QCOMPARE(quit.exitCode, 0);
    // Guards against a hang only: a loaded machine ends the program slowly.
    QVERIFY(launcher.waitForFinished(scaledMs(30000)));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 0);
}

TAVO_TEST_GUILESS_MAIN(LoggingTest)
#include "logging_test.moc"
