#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/userdatabasenotice.h"
#include "model/timer.h"
#include "tracking/actionqueue.h"
#include "tracking/screenshot.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

struct Rig
{
    QList<Sent> sent;
    ScriptedSender *sender = nullptr;
    std::unique_ptr<ActionQueue> queue;
    QList<int> delays;

    explicit Rig(ScriptedSender::Policy policy) { rebuild(std::move(policy)); }
    void rebuild(ScriptedSender::Policy policy)
    {
        queue.reset();
        auto s = std::make_unique<ScriptedSender>(&sent, std::move(policy));
        sender = s.get();
        queue = std::make_unique<ActionQueue>(std::move(s));
        queue->setRetryDelays(5, 40);
        queue->setRetryObserver([this](int ms) { delays << ms; });
    }
    bool waitEmpty(int ms = 5000)
    {
        QSignalSpy spy(queue.get(), &ActionQueue::queueEmpty);
        queue->checkNextActionInQueue();
        return spy.wait(ms) || spy.count() > 0;
    }
    QList<int> types() const
    {
        QList<int> t;
        for (const Sent &s : sent)
            t << s.type;
        return t;
    }
};

Timer *newTimer(int id = -1)
{
    auto *t = new Timer;
    t->setId(id);
    t->setIdIssue(7);
    t->setDtaStart(QDateTime::currentDateTimeUtc());
    return t;
}

int storedRows()
{
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select count(*) from actions")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Inserts into the outbox fail, as on a full disk, while `refuseInserts` says so.
bool makeInsertsRefusable()
{
    QSqlQuery q(CacheStorage::instance()->database());
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS actions (id INTEGER PRIMARY KEY, "
                                 "id_start_action INTEGER NOT NULL, id_timer INTEGER NOT NULL, "
                                 "type INTEGER NOT NULL, data BLOB)")) &&
           q.exec(QStringLiteral("CREATE TEMP TABLE refuse_inserts (on_ INTEGER)")) &&
           q.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON main.actions "
                                 "WHEN (SELECT count(*) FROM refuse_inserts) > 0 "
                                 "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
}

void refuseInserts(bool on)
{
    QSqlQuery q(CacheStorage::instance()->database());
    q.exec(on ? QStringLiteral("INSERT INTO refuse_inserts VALUES (1)")
              : QStringLiteral("DELETE FROM refuse_inserts"));
}

// Every start accepted with timer 100 + its index; everything else accepted.
ActionReply acceptAll(const Sent &s, int index)
{
    return accepted(s.type == ACTION_START ? 100 + index : -1);
}

Screenshot shot(bool instant)
{
    Screenshot s;
    s.setInstant(instant);
    return s;
}

void activity(ActionQueue *q, int n)
{
    q->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, n, 4, 5, 6, 7, 8);
}
} // namespace

class TestActionQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }
    void init() { Globals::instance()->failedTimerIds().clear(); }
    void cleanup() { closeUserDatabase(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void emptyTableFinishesOnce()
    {
        TestHome home;
        openUserDatabase(alice);
        Globals::instance()->failedTimerIds() << 5;
        LogCapture log;
        Rig rig(acceptAll);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(log.count(QStringLiteral("actions queue finished")), 1);
        QVERIFY(Globals::instance()->failedTimerIds().isEmpty());
        QVERIFY(rig.sent.isEmpty());
    }

    void writersOutsideARunStoreNothing()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig(acceptAll);
        QSignalSpy data(rig.queue.get(), &ActionQueue::dataToSend);
        QVERIFY(!rig.queue->addNoteAction(QStringLiteral("x")));
        QVERIFY(!rig.queue->addScreenshotAction(shot(false)));
        std::unique_ptr<Timer> t(newTimer());
        QVERIFY(rig.queue->addStartAction(t.get()));
        QVERIFY(rig.queue->addStopAction(t.get()));
        QVERIFY(!rig.queue->addBugAction(true));
        QVERIFY(!rig.queue->addActivityAction(QDateTime(), 0, 0, 0, 0, 0, 0, 0, 0));
        QCOMPARE(data.count(), 2);
        QCOMPARE(storedRows(), 2);
    }

    // Offline run: every row waits under the start's id; the start's reply gives
    // them its timer, and later rows are stored with it at once.
    void offlineRunGetsTheCreatedTimer()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        QSignalSpy created(rig.queue.get(), &ActionQueue::timerCreated);
        QVERIFY(rig.queue->addStartAction(t.get()));
        activity(rig.queue.get(), 1);
        QVERIFY(rig.queue->addScreenshotAction(shot(true)));
        QTRY_VERIFY(rig.sender->holding());
        QCOMPARE(rig.sent.size(), 1);
        rig.sender->answerHeld(accepted(321));
        QCOMPARE(created.count(), 1);
        QCOMPARE(rig.queue->currentTimerId(), 321);
        rig.sender->hold = false;
        QVERIFY(rig.queue->addNoteAction(QStringLiteral("later")));
        QVERIFY(rig.queue->addStopAction(t.get()));
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 4, 3, 5, 2}));
        for (int i = 1; i < rig.sent.size(); ++i)
            QCOMPARE(rig.sent[i].idTimer, 321);
        QCOMPARE(rig.sent[1].value.toMap().value("keyStrokes").toInt(), 1);
        QCOMPARE(storedRows(), 0);
    }

    void twoOfflineRunsKeepTheirTimers()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 1);
        rig.queue->addStopAction(t.get());
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 2);
        QTRY_VERIFY(rig.sender->holding());
        // The first run was stopped before its reply: the current run keeps -1.
        rig.sender->answerHeld(accepted(50));
        QCOMPARE(rig.queue->currentTimerId(), -1);
        rig.sender->hold = false;
        rig.queue->addStopAction(t.get());
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 4, 2, 1, 4, 2}));
        QCOMPARE(rig.sent[1].idTimer, 50);
        QCOMPARE(rig.sent[2].idTimer, 50);
        QCOMPARE(rig.sent[4].idTimer, 103);
        QCOMPARE(rig.sent[5].idTimer, 103);
    }

    void startWithoutTimerIdIsRetried()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig([](const Sent &s, int i) {
            if (s.type == ACTION_START)
                return i < 2 ? accepted(-1) : accepted(9);
            return accepted();
        });
        std::unique_ptr<Timer> t(newTimer());
        rig.queue->addStartAction(t.get());
        rig.queue->addStopAction(t.get());
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 1, 1, 2}));
        QCOMPARE(rig.sent.last().idTimer, 9);
        QCOMPARE(rig.delays, (QList<int>{5, 10}));
    }

    // The refusal table: what each answer does to the head row and what goes next.
    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("refusedType");
        QTest::addColumn<QList<int>>("types"); // what the sender saw, in order
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QList<int>>("delays");

        // A running run: start (timer 100), activity, screenshot. The first request
        // of `refusedType` gets the answer; everything else is accepted.
        QTest::newRow("404 code 1 on activity drops that row")
            << 404 << 1 << 4 << QList<int>{1, 4, 3} << false << QList<int>{};
        QTest::newRow("404 code 0 on screenshot restarts")
            << 404 << 0 << 3 << QList<int>{1, 4, 3} << true << QList<int>{};
        QTest::newRow("403 on activity restarts, later rows unsent")
            << 403 << 0 << 4 << QList<int>{1, 4} << true << QList<int>{};
        QTest::newRow("410 on screenshot restarts")
            << 410 << 2 << 3 << QList<int>{1, 4, 3} << true << QList<int>{};
        QTest::newRow("404 on start drops the run")
            << 404 << 0 << 1 << QList<int>{1} << false << QList<int>{};
        for (int status : {400, 409, 413, 422})
            QTest::newRow(qPrintable(QStringLiteral("%1 drops and moves on").arg(status)))
                << status << 0 << 4 << QList<int>{1, 4, 3} << false << QList<int>{};
        for (int status : {500, 502, 503, 408, 429, 302, -2})
            QTest::newRow(qPrintable(QStringLiteral("%1 resends the same row").arg(status)))
                << status << 0 << 4 << QList<int>{1, 4, 4, 4, 4, 4, 4, 4, 3} << false
                << QList<int>{5, 10, 20, 40, 40, 40};
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(int, refusedType);
        QFETCH(QList<int>, types);
        QFETCH(bool, restart);
        QFETCH(QList<int>, delays);
        const int times = delays.isEmpty() ? 1 : delays.size();

        TestHome home;
        openUserDatabase(alice);
        int refusalsLeft = times;
        Rig rig([&](const Sent &s, int i) {
            if (s.type == refusedType && refusalsLeft > 0) {
                --refusalsLeft;
                return status == -2 ? noAnswer() : refused(status, code);
            }
            return acceptAll(s, i);
        });
        QSignalSpy restarts(rig.queue.get(), &ActionQueue::restartTaskTimer);
        std::unique_ptr<Timer> t(newTimer());
        LogCapture log;
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 1);
        rig.queue->addScreenshotAction(shot(false));
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), types);
        QCOMPARE(restarts.count(), restart ? 1 : 0);
        QCOMPARE(rig.delays, delays);
        for (const Sent &s : rig.sent)
            QVERIFY(s.type == ACTION_START || s.idTimer == 100);
        QCOMPARE(Globals::instance()->failedTimerIds(), QList<int>{});
        if (delays.isEmpty() && status >= 400)
            QVERIFY(log.count(QStringLiteral("dropped the")) >= 1);
        QCOMPARE(storedRows(), 0);
    }

    // A refused screenshot of the running run: one restart, its later rows go unsent,
    // the new run's rows go out; the list is emptied when the table is.
    void failedTimerRestartsTheRunningRunOnly()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        QSignalSpy restarts(rig.queue.get(), &ActionQueue::restartTaskTimer);
        rig.queue->addStartAction(t.get());
        QTRY_VERIFY(rig.sender->holding());
        rig.sender->answerHeld(accepted(100));
        rig.queue->addScreenshotAction(shot(false));
        activity(rig.queue.get(), 1);
        activity(rig.queue.get(), 2);
        QTRY_VERIFY(rig.sender->holding());
        QCOMPARE(rig.sent.last().type, int(ACTION_SCREENSHOT));
        // The restart writes, from inside the signal, a stop for the old run and a new start.
        auto restart = connect(rig.queue.get(), &ActionQueue::restartTaskTimer, [&] {
            rig.queue->addStopAction(t.get());
            rig.queue->addStartAction(t.get());
        });
        rig.sender->answerHeld(refused(404, 0));
        disconnect(restart);
        QCOMPARE(restarts.count(), 1);
        QCOMPARE(Globals::instance()->failedTimerIds(), QList<int>{100});
        activity(rig.queue.get(), 3);
        rig.sender->hold = false;
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 3, 1, 4}));
        QCOMPARE(rig.sent.last().idTimer, 102);
        QCOMPARE(rig.sent.last().value.toMap().value("keyStrokes").toInt(), 3);
        QCOMPARE(restarts.count(), 1);
        QVERIFY(Globals::instance()->failedTimerIds().isEmpty());

        // An older run's refusal: its rows go, no restart of the running one.
        rig.sender->hold = true;
        std::unique_ptr<Timer> old(newTimer(200));
        rig.queue->addStartAction(old.get());
        QTRY_VERIFY(rig.sender->holding());
        rig.sender->answerHeld(accepted(201));
        activity(rig.queue.get(), 4);
        rig.queue->addStopAction(old.get());
        rig.queue->addStartAction(t.get());
        QTRY_VERIFY(rig.sender->holding());
        QCOMPARE(rig.sent.last().idTimer, 201);
        rig.sender->answerHeld(refused(404, 0));
        QCOMPARE(restarts.count(), 1);
        rig.sender->hold = false;
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types().mid(4), (QList<int>{1, 4, 1}));
    }

    // A refused start: the rows of its run have no timer and are dropped unsent;
    // -1 is never sent nor listed as failed.
    void runWithoutTimerIsDropped()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig([](const Sent &s, int i) {
            return s.type == ACTION_START && i == 0 ? refused(404, 0) : acceptAll(s, i);
        });
        QSignalSpy restarts(rig.queue.get(), &ActionQueue::restartTaskTimer);
        std::unique_ptr<Timer> t(newTimer());
        LogCapture log;
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 1);
        rig.queue->addScreenshotAction(shot(false));
        rig.queue->addStopAction(t.get());
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 2);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 1, 4}));
        QCOMPARE(rig.sent.last().idTimer, 101);
        QCOMPARE(log.count(QStringLiteral("whose run has no timer")), 3);
        QCOMPARE(restarts.count(), 0);
    }

    void badRowsAreDroppedUnsent()
    {
        TestHome home;
        openUserDatabase(alice);
        {
            QSqlQuery q(CacheStorage::instance()->database());
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS actions (id INTEGER PRIMARY KEY, id_start_action "
                "INTEGER NOT NULL, id_timer INTEGER NOT NULL, type INTEGER NOT NULL, data BLOB)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO actions (id_start_action, id_timer, type, "
                                          "data) VALUES (1, 5, 4, NULL), (1, 5, 3, x'0102'), "
                                          "(1, 5, 9, NULL), (1, 5, 0, x'00')")));
        }
        LogCapture log;
        Rig rig(acceptAll);
        // Stored right: a note of type 5 holding a bool is not a note either.
        QVERIFY(rig.waitEmpty());
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(log.count(QStringLiteral("does not unpack")), 4);
        QCOMPARE(storedRows(), 0);
    }

    // 401: nothing more goes out; the next outbox of the user sends the row.
    void signedOutWaitsForTheNextOutbox()
    {
        TestHome home;
        openUserDatabase(alice);
        bool signedIn = false;
        Rig rig([&](const Sent &s, int i) {
            if (s.type == ACTION_ACTIVITY && !signedIn)
                return refused(401);
            return acceptAll(s, i);
        });
        std::unique_ptr<Timer> t(newTimer());
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 1);
        rig.queue->addStopAction(t.get());
        QTRY_COMPARE(rig.sent.size(), 2);
        QTest::qWait(50);
        rig.queue->checkNextActionInQueue();
        QTest::qWait(50);
        QCOMPARE(rig.sent.size(), 2);
        QCOMPARE(storedRows(), 2);

        signedIn = true;
        rig.rebuild([&](const Sent &s, int i) { return acceptAll(s, i); });
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 4, 4, 2}));
        QCOMPARE(rig.sent[2].idTimer, 100);
    }

    // An outside nudge while a request is out never sends a second one; a late
    // answer of an abandoned request reaches nobody.
    void oneRequestAtATime()
    {
        TestHome home;
        openUserDatabase(alice);
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        rig.queue->addStartAction(t.get());
        activity(rig.queue.get(), 1);
        QTRY_VERIFY(rig.sender->holding());
        for (int i = 0; i < 3; ++i) {
            rig.queue->checkNextActionInQueue();
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.sent.size(), 1);
        rig.sender->answerHeld(accepted(100));
        QTRY_COMPARE(rig.sent.size(), 2);
        // A second answer of the same request changes nothing.
        rig.sender->answerHeld(accepted(999));
        QCOMPARE(rig.queue->currentTimerId(), 100);
    }

    // A pending retry is tried at once when nudged; the back-off returns to the
    // first delay after a handled reply.
    void backOffResetsAfterAReply()
    {
        TestHome home;
        openUserDatabase(alice);
        int failures = 3;
        Rig rig([&](const Sent &s, int i) {
            if (failures > 0) {
                --failures;
                return refused(503);
            }
            return acceptAll(s, i);
        });
        std::unique_ptr<Timer> t(newTimer());
        rig.queue->addStartAction(t.get());
        QVERIFY(rig.waitEmpty());
        failures = 2;
        activity(rig.queue.get(), 1);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.delays, (QList<int>{5, 10, 20, 5, 10}));
    }

    // The service took the row but its removal fails (as on a full disk): only the
    // removal is tried again, the row is never sent a second time, and the rows behind
    // it are sent meanwhile.
    void acceptedRowWhoseRemovalFailsIsNotResent_data()
    {
        QTest::addColumn<int>("failing"); // the type whose row cannot be removed
        QTest::newRow("start") << int(ACTION_START);
        QTest::newRow("activity") << int(ACTION_ACTIVITY);
        QTest::newRow("note change") << int(ACTION_NOTE);
        QTest::newRow("stop") << int(ACTION_STOP);
    }
    void acceptedRowWhoseRemovalFailsIsNotResent()
    {
        QFETCH(int, failing);
        TestHome home;
        openUserDatabase(alice);
        LogCapture log;
        Rig rig([](const Sent &s, int index) {
            return s.type == ACTION_NOTE ? accepted(100 + index) : acceptAll(s, index);
        });
        QSqlQuery q(CacheStorage::instance()->database());
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE refuse (type INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO refuse VALUES (%1)").arg(failing)));
        QVERIFY(
            q.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.actions "
                                  "WHEN old.type IN (SELECT type FROM refuse) "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
        QSignalSpy created(rig.queue.get(), &ActionQueue::timerCreated);
        std::unique_ptr<Timer> t(newTimer());
        QVERIFY(rig.queue->addStartAction(t.get()));
        activity(rig.queue.get(), 1);
        QVERIFY(rig.queue->addNoteAction(QStringLiteral("n")));
        QVERIFY(rig.queue->addStopAction(t.get()));
        QVERIFY(rig.waitEmpty());
        const QList<int> all{ACTION_START, ACTION_ACTIVITY, ACTION_NOTE, ACTION_STOP};
        QCOMPARE(rig.types(), all);
        for (int i = 1; i < rig.sent.size(); ++i)
            QCOMPARE(rig.sent.at(i).idTimer, 100);
        QCOMPARE(rig.queue->unremovedCount(), 1);
        QCOMPARE(storedRows(), 1);
        QTRY_VERIFY(log.count(QStringLiteral("still could not be removed")) >= 2);
        QCOMPARE(log.count(QStringLiteral("only the removal is tried again")), 1);

        // Nudged again meanwhile: nothing is read twice.
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), all);

        QVERIFY(q.exec(QStringLiteral("DELETE FROM refuse")));
        QTRY_COMPARE(rig.queue->unremovedCount(), 0);
        QCOMPARE(storedRows(), 0);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), all);
        QCOMPARE(created.count(), 2); // the start and the note change, once each
        QCOMPARE(log.count(QStringLiteral("is removed")), 1);
    }

    // Actions that cannot be stored are held in memory behind the stored ones and sent
    // in order, each once; the user is told once. `from`..`to`: the actions (by
    // position) whose insert fails.
    void unstoredActionsAreHeldAndSent_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("interleaved"); // sends happen between the writes

        // Actions: 0 start, 1 activity, 2 note, 3 stop, 4 start, 5 activity, 6 stop.
        QTest::newRow("the stop") << 3 << 3 << false;
        QTest::newRow("the stop, sending between") << 3 << 3 << true;
        QTest::newRow("from the start on") << 0 << 6 << false;
        QTest::newRow("from the start on, sending between") << 0 << 6 << true;
        QTest::newRow("the second run") << 4 << 6 << true;
        QTest::newRow("the disk comes back mid-run") << 1 << 4 << true;
        QTest::newRow("a start, the disk back for its rows") << 4 << 4 << false;
        QTest::newRow("nothing") << -1 << -1 << true;
    }
    void unstoredActionsAreHeldAndSent()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, interleaved);
        TestHome home;
        openUserDatabase(alice);
        QVERIFY(makeInsertsRefusable());
        LogCapture log;
        QSignalSpy told(UserDatabaseNotice::instance(), &UserDatabaseNotice::actionsNotStored);
        Rig rig(acceptAll);
        std::unique_ptr<Timer> t(newTimer());
        const QList<std::function<bool()>> writes{
            [&] { return rig.queue->addStartAction(t.get()); },
            [&] {
                return rig.queue->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, 1, 4, 5,
                                                    6, 7, 8);
            },
            [&] { return rig.queue->addNoteAction(QStringLiteral("n")); },
            [&] { return rig.queue->addStopAction(t.get()); },
            [&] { return rig.queue->addStartAction(t.get()); },
            [&] {
                return rig.queue->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, 2, 4, 5,
                                                    6, 7, 8);
            },
            [&] { return rig.queue->addStopAction(t.get()); },
        };
        for (int i = 0; i < writes.size(); ++i) {
            refuseInserts(i >= from && i <= to);
            QVERIFY(writes.at(i)());
            if (interleaved)
                QTest::qWait(2);
        }
        refuseInserts(false);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 4, 5, 2, 1, 4, 2}));
        const int firstTimer = 100;
        const int secondTimer = 104;
        QCOMPARE(rig.sent.at(1).idTimer, firstTimer);
        QCOMPARE(rig.sent.at(2).idTimer, firstTimer);
        QCOMPARE(rig.sent.at(3).idTimer, firstTimer);
        QCOMPARE(rig.sent.at(5).idTimer, secondTimer);
        QCOMPARE(rig.sent.at(6).idTimer, secondTimer);
        QCOMPARE(rig.sent.at(1).value.toMap().value("keyStrokes").toInt(), 1);
        QCOMPARE(rig.sent.at(5).value.toMap().value("keyStrokes").toInt(), 2);
        QCOMPARE(told.count(), from == -1 ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("was not stored")) > 0, from != -1);
        QTRY_COMPARE(rig.queue->heldCount(), 0);
        QCOMPARE(storedRows(), 0);
        QTest::qWait(50);
        QCOMPARE(rig.sent.size(), 7);
    }

    // Held actions wait while the service is away; once the disk takes them they are
    // stored, and each is sent once: a held action that is out is never stored, and a
    // stored one leaves memory.
    void heldActionsAreStoredOnceTheDiskTakesThem()
    {
        TestHome home;
        openUserDatabase(alice);
        QVERIFY(makeInsertsRefusable());
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        refuseInserts(true);
        QVERIFY(rig.queue->addStartAction(t.get()));
        activity(rig.queue.get(), 1);
        QVERIFY(rig.queue->addStopAction(t.get()));
        QTRY_VERIFY(rig.sender->holding());
        QCOMPARE(rig.queue->heldCount(), 3);
        // The start is out: while it is, it and the rows behind it stay in memory.
        refuseInserts(false);
        QTest::qWait(100);
        QCOMPARE(rig.queue->heldCount(), 3);
        QCOMPARE(storedRows(), 0);
        // Its answer does not come: the start waits for its retry and is stored
        // meanwhile, with the rest behind it.
        rig.sender->answerHeld(noAnswer());
        QTRY_COMPARE(rig.queue->heldCount(), 0);
        QTRY_VERIFY(rig.sender->holding());
        QCOMPARE(storedRows(), 3);
        rig.sender->hold = false;
        rig.sender->answerHeld(accepted(100));
        QVERIFY(rig.waitEmpty());
        // Sent again only where no answer came.
        QCOMPARE(rig.types(), (QList<int>{1, 1, 4, 2}));
        QCOMPARE(rig.sent.at(2).idTimer, 100);
        QCOMPARE(rig.sent.at(3).idTimer, 100);
        QCOMPARE(storedRows(), 0);
    }

    // A held start answered while its rows are still held: they take its timer, and
    // are stored with it once there is room.
    void heldRunTakesItsStartsTimer()
    {
        TestHome home;
        openUserDatabase(alice);
        QVERIFY(makeInsertsRefusable());
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        refuseInserts(true);
        QVERIFY(rig.queue->addStartAction(t.get()));
        activity(rig.queue.get(), 1);
        QTRY_VERIFY(rig.sender->holding());
        rig.sender->answerHeld(accepted(321));
        QCOMPARE(rig.queue->currentTimerId(), 321);
        // The activity is out now; the stop is held behind it.
        QTRY_VERIFY(rig.sender->holding());
        QVERIFY(rig.queue->addStopAction(t.get()));
        refuseInserts(false);
        rig.sender->answerHeld(noAnswer());
        QTRY_COMPARE(rig.queue->heldCount(), 0);
        QCOMPARE(storedRows(), 2);
        {
            QSqlQuery q(CacheStorage::instance()->database());
            QVERIFY(q.exec(QStringLiteral("select min(id_timer), max(id_timer) from actions")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 321);
            QCOMPARE(q.value(1).toInt(), 321);
        }
        rig.sender->hold = false;
        // The retry may already be out, read from the disk this time.
        if (rig.sender->holding())
            rig.sender->answerHeld(accepted());
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 4, 4, 2}));
        for (int i = 1; i < rig.sent.size(); ++i)
            QCOMPARE(rig.sent.at(i).idTimer, 321);
    }

    // The outbox goes with held actions: they are stored if the disk takes them now,
    // and the next outbox sends them; else the log says they are lost.
    void heldActionsAreStoredAtTheEnd_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room at the end") << true;
        QTest::newRow("still no room") << false;
    }
    void heldActionsAreStoredAtTheEnd()
    {
        QFETCH(bool, room);
        TestHome home;
        openUserDatabase(alice);
        QVERIFY(makeInsertsRefusable());
        LogCapture log;
        Rig rig(acceptAll);
        rig.sender->hold = true;
        std::unique_ptr<Timer> t(newTimer());
        refuseInserts(true);
        QVERIFY(rig.queue->addStartAction(t.get()));
        QVERIFY(rig.queue->addStopAction(t.get()));
        QTRY_VERIFY(rig.sender->holding());
        refuseInserts(!room);
        rig.queue.reset();
        QCOMPARE(storedRows(), room ? 2 : 0);
        QCOMPARE(log.count(QStringLiteral("they are lost")), room ? 0 : 1);
        refuseInserts(false);
        rig.rebuild(acceptAll);
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), room ? (QList<int>{1, 1, 2}) : (QList<int>{1}));
    }

    // No database at all: nothing can be stored, everything is sent from memory.
    void unwritableDatabaseKeepsTracking()
    {
        TestHome home;
        closeUserDatabase();
        LogCapture log;
        QSignalSpy told(UserDatabaseNotice::instance(), &UserDatabaseNotice::actionsNotStored);
        Rig rig(acceptAll);
        std::unique_ptr<Timer> t(newTimer());
        QVERIFY(rig.queue->addStartAction(t.get()));
        QVERIFY(rig.queue->addNoteAction(QStringLiteral("n")));
        QVERIFY(rig.queue->addStopAction(t.get()));
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(), (QList<int>{1, 5, 2}));
        QCOMPARE(rig.sent.at(1).idTimer, 100);
        QCOMPARE(rig.sent.at(2).idTimer, 100);
        QCOMPARE(told.count(), 1);
        QCOMPARE(log.count(QStringLiteral("was not stored")), 3);
        QCOMPARE(rig.queue->heldCount(), 0);
    }
};

TAVO_TEST_MAIN(TestActionQueue)
#include "tst_actionqueue.moc"
