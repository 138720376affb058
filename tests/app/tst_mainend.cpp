// The main process's end: it skips the exit handlers, yet its temporary folder goes with
// what it holds, what it printed arrives and its exit code stays.
#include "processrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

class TestMainEnd : public QObject
{
    Q_OBJECT
private slots:
    void endRemovesTheTemporaryFolder_data();
    void endRemovesTheTemporaryFolder();
};

void TestMainEnd::endRemovesTheTemporaryFolder_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("code");
    QTest::newRow("folder with a file, code 0") << true << 0;
    QTest::newRow("folder with a file, code 7") << true << 7;
    QTest::newRow("no folder asked for") << false << 0;
}

void TestMainEnd::endRemovesTheTemporaryFolder()
{
    QFETCH(bool, folder);
    QFETCH(int, code);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    QStringList args{QString::number(code)};
    if (folder)
        args << "folder";
    const ProcessResult r = runProcess(MAINEND_PROBE, args, env, scaledMs(30000));
    QVERIFY2(endedWith(r, code, "the probe"), r.err.constData());

    const QString printed = QString::fromLocal8Bit(r.out).trimmed();
    if (folder) {
        QVERIFY2(printed.startsWith(tmp.path() + "/tavo-"), qPrintable(printed));
        QVERIFY2(!QFileInfo::exists(printed), qPrintable(printed));
    } else {
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
    }
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TAVO_TEST_MAIN(TestMainEnd)
#include "tst_mainend.moc"
