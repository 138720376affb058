#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/timer.h"
#include "tracking/actionqueue.h"
#include "tracking/screenshot.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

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
    // removal is tried again, and the row is never sent a second time.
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
        QTRY_VERIFY(rig.delays.size() >= 4);
        const int failedAt = rig.types().indexOf(failing);
        QCOMPARE(rig.sent.size(), failedAt + 1);
        QVERIFY(log.count(QStringLiteral("database or disk is full")) >= 4);
        QCOMPARE(log.count(QStringLiteral("only the removal is tried again")), 1);

        QVERIFY(q.exec(QStringLiteral("DELETE FROM refuse")));
        QVERIFY(rig.waitEmpty());
        QCOMPARE(rig.types(),
                 (QList<int>{ACTION_START, ACTION_ACTIVITY, ACTION_NOTE, ACTION_STOP}));
        for (int i = 1; i < rig.sent.size(); ++i)
            QCOMPARE(rig.sent.at(i).idTimer, 100);
        QCOMPARE(created.count(), 2); // the start and the note change, once each
        QCOMPARE(storedRows(), 0);
        QCOMPARE(log.count(QStringLiteral("is removed")), 1);
    }

    void unwritableDatabaseKeepsTracking()
    {
        TestHome home;
        closeUserDatabase();
        LogCapture log;
        Rig rig(acceptAll);
        std::unique_ptr<Timer> t(newTimer());
        QVERIFY(!rig.queue->addStartAction(t.get()));
        QVERIFY(!rig.queue->addNoteAction(QStringLiteral("n")));
        rig.queue->checkNextActionInQueue();
        QTRY_VERIFY(!rig.delays.isEmpty());
        QVERIFY(rig.sent.isEmpty());
        QVERIFY(log.count(QStringLiteral("was not stored")) >= 1);
    }
};

QTEST_MAIN(TestActionQueue)
#include "tst_actionqueue.moc"
