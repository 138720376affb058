#include "outboxtestkit.h"
#include "standinservice.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>
#include "testmain.h"

#include <csignal>

using namespace OutboxTestKit;

// A writer killed with SIGKILL at seeded points: every action it reported stored
// reaches the service after a restart; only the request in flight at a kill repeats.
class TestOutboxKill : public QObject
{
    Q_OBJECT

private slots:
    void killedWritersLoseNothing()
    {
        TestHome home;
        StandInService service;
        QString error;
        QVERIFY2(service.start(StandInService::Transport::Plain, {}, {}, &error),
                 qPrintable(error));
        QVERIFY(service.trackingConfig());
        const QString email = QStringLiteral("killed@example.com");
        const int kills = 20;
        QRandomGenerator random(1515);
        QList<int> reported;
        int next = 1;
        for (int k = 0; k <= kills; ++k) {
            QProcess writer;
            writer.setProcessEnvironment(home.environment());
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const bool drain = k == kills;
            writer.start(QStringLiteral(OUTBOX_WRITER),
                         {email, service.apiBaseUrl(),
                          drain ? QStringLiteral("drain") : QString::number(next)});
            QVERIFY(writer.waitForStarted(10000));
            if (drain) {
                QVERIFY(writer.waitForFinished(150000));
                QCOMPARE(writer.exitCode(), 0);
                break;
            }
            // Kill after a seeded number of reports, at a seeded moment after it.
            const int lines = 1 + int(random.bounded(40));
            int seen = 0;
            QByteArray pending;
            QElapsedTimer clock;
            clock.start();
            while (seen < lines && writer.state() == QProcess::Running && clock.elapsed() < 60000) {
                writer.waitForReadyRead(1000);
                pending += writer.readAllStandardOutput();
                int nl;
                while ((nl = pending.indexOf('\n')) >= 0) {
                    const QByteArray line = pending.left(nl);
                    pending.remove(0, nl + 1);
                    if (line.startsWith("stored ")) {
                        reported << line.mid(7).toInt();
                        ++seen;
                    }
                }
            }
            if (seen < lines) {
                writer.kill();
                writer.waitForFinished(10000);
                QFAIL(qPrintable(QStringLiteral("the writer stopped reporting (exit %1)")
                                     .arg(writer.exitCode())));
            }
            QTest::qWait(int(random.bounded(15)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            pending += writer.readAllStandardOutput();
            for (const QByteArray &line : pending.split('\n'))
                if (line.startsWith("stored "))
                    reported << line.mid(7).toInt();
            next = reported.last() + 1000;
        }

        QList<int> got;
        int repeats = 0;
        int runTimer = -1;
        for (const QJsonValue &v : service.trackingLedger()) {
            const QJsonObject e = v.toObject();
            if (e.value("kind") == QLatin1String("start")) {
                runTimer = e.value("created").toInt();
                continue;
            }
            QCOMPARE(e.value("kind").toString(), QStringLiteral("activity"));
            QCOMPARE(e.value("idTimer").toInt(), runTimer);
            const int n = e.value("body").toObject().value("keyboard_keystrokes").toInt();
            if (!got.isEmpty() && got.last() == n) {
                ++repeats;
                continue;
            }
            QVERIFY2(got.isEmpty() || n > got.last(), "out of order");
            got << n;
        }
        const QSet<int> delivered(got.begin(), got.end());
        for (int n : reported)
            QVERIFY2(delivered.contains(n), qPrintable(QStringLiteral("lost %1").arg(n)));
        QVERIFY(repeats <= kills);
        QCOMPARE(sqlite(home.appDataDir() + "/" + email + ".db", "select count(*) from actions"),
                 QStringLiteral("0"));
        std::fprintf(stderr, "figure: %d reported, %d delivered, %d repeats\n",
                     int(reported.size()), int(got.size()), repeats);
    }
};

TAVO_TEST_MAIN(TestOutboxKill)
#include "tst_outboxkill.moc"
