#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"
#include "stoppedholder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include "testmain.h"

#include <cerrno>
#include <csignal>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

namespace {

// The file whose inode gives a system semaphore's key in Qt (its letters and the SHA-1 of
// the key, under the temporary folder).
QString keyFile(const QString &tmp, const QString &key)
{
    QString name = QStringLiteral("qipc_systemsem_");
    for (QChar c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            name += c;
    }
    name += QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return tmp + QLatin1Char('/') + name;
}

// A hold on a semaphore's key that the program cannot end: either a process that took the
// semaphore and stopped, or a set of another program that met the key, standing at 0.
class Hold
{
public:
    enum Kind
    {
        StoppedHolder,
        ForeignSet
    };

    Hold(Kind kind, const QString &key, const QString &tmp)
        : m_kind(kind), m_file(keyFile(tmp, key))
    {
        if (kind == StoppedHolder)
            m_pid = startStoppedHolder(key, tmp);
        else
            m_set = createForeignSet();
    }
    ~Hold() { release(); }

    bool isHeld() const { return m_kind == StoppedHolder ? m_pid > 0 : m_set >= 0; }

    void release()
    {
        if (m_pid > 0) {
            endStoppedHolder(m_pid, SIGCONT);
            m_pid = -1;
        }
        if (m_set >= 0) {
            ::semctl(m_set, 0, IPC_RMID);
            m_set = -1;
        }
        QFile::remove(m_file);
        for (const QString &taken : qAsConst(m_taken))
            QFile::remove(taken);
        m_taken.clear();
    }

private:
    int createForeignSet()
    {
        // The key keeps only part of the file's inode, so it may already name a set that
        // someone else left: a new file (another inode) gives another key.
        for (int attempt = 0; attempt < 20; ++attempt) {
            QFile::remove(m_file);
            QFile file(m_file);
            if (!file.open(QIODevice::WriteOnly))
                return -1;
            file.close();
            const key_t key = ::ftok(QFile::encodeName(m_file).constData(), 'Q');
            if (key == -1)
                return -1;
            const int set = ::semget(key, 1, 0600 | IPC_CREAT | IPC_EXCL);
            if (set < 0) {
                if (errno == EEXIST) {
                    // Keep the file's inode taken while the next one is made.
                    QFile::rename(m_file, m_file + QStringLiteral(".taken%1").arg(attempt));
                    m_taken << m_file + QStringLiteral(".taken%1").arg(attempt);
                    continue;
                }
                return -1;
            }
            if (::semctl(set, 0, SETVAL, 0) != 0) {
                ::semctl(set, 0, IPC_RMID);
                return -1;
            }
            return set;
        }
        return -1;
    }

    Kind m_kind;
    QString m_file;
    QStringList m_taken;
    pid_t m_pid = -1;
    int m_set = -1;
};

} // namespace

Q_DECLARE_METATYPE(Hold::Kind)

// The restart semaphore's key may meet a set that another process holds for good: the
// real program still starts, after a bounded wait that its log explains. The updater
// semaphore is taken over as it always was.
class TestRestartSemaphore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh)");
        QVERIFY(m_service.start());
    }
    void init() { QVERIFY(m_service.reset()); }
    void cleanup() { m_driver.killAll(); }

    void startsPastAHeldRestartSemaphore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Hold::Kind>("kind");
        QTest::addColumn<bool>("quitWhileHeld");
        const QString restart = QStringLiteral("TavoRestartSemaphore");
        QTest::newRow("stopped holder") << restart << Hold::StoppedHolder << false;
        QTest::newRow("another program's set, quit while held")
            << restart << Hold::ForeignSet << true;
        QTest::newRow("updater semaphore of another copy")
            << QStringLiteral("TavoUpdaterSemaphore") << Hold::StoppedHolder << true;
    }
    void startsPastAHeldRestartSemaphore()
    {
        QFETCH(QString, key);
        QFETCH(Hold::Kind, kind);
        QFETCH(bool, quitWhileHeld);
        const bool restartHeld = key == QLatin1String("TavoRestartSemaphore");
        ProgramHome home;
        const QString tmp = home.environment().value("TMPDIR");
        QVERIFY(QDir().mkpath(tmp));
        Hold hold(kind, key, tmp);
        QVERIFY(hold.isHeld());

        QElapsedTimer t;
        t.start();
        QProcess *p = m_driver.start(home, m_service);
        // The wait is bounded at 10 s; then the sign-in window shows as at any start.
        const QString w = m_driver.windowOf(p, 10000 + 30000);
        const qint64 shownAfter = t.elapsed();
        QVERIFY2(!w.isEmpty(), qPrintable(home.logTail()));
        QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::windowName(w), QString("Tavo 0.1.446"),
                                  scaledMs(5000));
        qInfo("the sign-in window showed %lld ms after the start", shownAfter);
        QVERIFY(home.waitForLog("Font size:"));
        if (restartHeld) {
            QVERIFY2(shownAfter >= 10000, qPrintable(QString::number(shownAfter)));
            QVERIFY(home.waitForLog("can't acquire restart semaphore after"));
            QVERIFY2(home.log().contains("starting without a restart mark"),
                     qPrintable(home.logTail()));
        } else {
            // Created afresh, so another copy's hold does not delay the start.
            QVERIFY2(!home.log().contains("restart semaphore"), qPrintable(home.logTail()));
            QVERIFY2(shownAfter < 10000, qPrintable(QString::number(shownAfter)));
        }
        QVERIFY2(!home.log().contains("restart detected"), qPrintable(home.logTail()));

        // A second start (the quit) goes through the same wait and still reaches the
        // running instance.
        if (!quitWhileHeld)
            hold.release();
        QVERIFY(ProgramDriver::quit(home, p));
        hold.release();
    }

private:
    StandInService m_service;
    ProgramDriver m_driver;
};

TAVO_TEST_MAIN(TestRestartSemaphore)
#include "tst_restartsemaphore.moc"
