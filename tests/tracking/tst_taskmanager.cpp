#include "app/globals.h"
#include "taskfixture.h"

#include "api/apiconstants.h"

#include <QtTest>
#include "testmain.h"

namespace {
const QString companyA = QStringLiteral("company-a");
const QString companyB = QStringLiteral("company-b");

QVariantMap section(const QVariant &form, const QString &name)
{
    return form.toMap().value(name).toMap();
}

// The stored queue of a scope, as task notes.
QStringList queueNotes(const TaskManager &keeper, const QString &scope)
{
    const QVariant form = keeper.toVariant();
    const QVariantMap tasks = section(form, "tasks").value(scope).toMap();
    QStringList notes;
    for (const QVariant &key : section(form, "queues").value(scope).toList())
        notes << tasks.value(key.toString()).toMap().value("note").toString();
    return notes;
}

QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList list;
    for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
        list << prefix + QString::number(i);
    return list;
}
} // namespace

// The task keeper: finding and making tasks, recent-use queues and the stored form.
class TestTaskManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Requests still connecting end with the network manager, before the exit handlers.
    void cleanupTestCase() { Globals::instance()->shutdown(); }
    void init();
    void cleanup();

    void getTaskFindsOrMakes();
    void getTaskRefusesNoProjectAndNoTicket();
    void taskForTicketFollowsTicket();
    void taskForProject();
    void queueKeepsTwentyNewestOfAProject();
    void newTaskPrunesOnlyItsOwnProject();
    void projectTasksList();
    void companySwitch();
    void userNoteMakesAnotherTask();
    void userNoteWhileTimerRuns();
    void toVariantLeavesOutWhatIsGone();
    void toVariantKeepsAllBeforeListsLoad();
    void fromVariantRestores();
    void fromVariantBadInput_data();
    void fromVariantBadInput();
};

void TestTaskManager::initTestCase()
{
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
}

void TestTaskManager::init()
{
    KeeperFixture::setScope(companyA);
}

void TestTaskManager::cleanup()
{
    Globals::instance()->setTimerActive(false);
}

void TestTaskManager::getTaskFindsOrMakes()
{
    KeeperFixture f;
    bool created = false;
    Task *first = f.keeper.getTask(&created, 5, -1, QStringLiteral("Without task"));
    QVERIFY(first);
    QVERIFY(created);
    Task *again = f.keeper.getTask(&created, 5, -1, QStringLiteral("Without task"));
    QCOMPARE(again, first);
    QVERIFY(!created);

    Task *elsewhere = f.keeper.getTask(&created, 5, -1, QStringLiteral("Without task"), companyB);
    QVERIFY(created);
    QVERIFY(elsewhere != first);
    QVERIFY(f.keeper.getTask(&created, 5, -1, QStringLiteral("other")) != first);
}

void TestTaskManager::getTaskRefusesNoProjectAndNoTicket()
{
    KeeperFixture f;
    LogLines log;
    bool created = true;
    QCOMPARE(f.keeper.getTask(&created, -1, -1, QStringLiteral("anything")), nullptr);
    QVERIFY(created); // not written
    QCOMPARE(f.keeper.getOrCreateTask(-1, -1, QString()), nullptr);
    QCOMPARE(LogLines::count("Warning: QTaskManager::getTask projectId == -1 and ticketId == -1"),
             2);
    QCOMPARE(f.keeper.taskForUserNote(nullptr, QStringLiteral("x")), nullptr);
}

void TestTaskManager::taskForTicketFollowsTicket()
{
    KeeperFixture f;
    Ticket *ticket = f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "d", true, 70, 20));
    Task *task = f.keeper.taskForTicketId(40);
    QVERIFY(task);
    QCOMPARE(f.keeper.taskForTicket(ticket), task);
    QCOMPARE(task->note(), QStringLiteral("UI   >   Login"));
    QCOMPARE(task->ticketNum(), 57);
    QCOMPARE(task->spentTime(), 70);

    // A renamed ticket gets a new task; the old one stays under its key.
    ticket->setName(QStringLiteral("Sign in"));
    Task *renamed = f.keeper.taskForTicket(ticket);
    QVERIFY(renamed != task);
    QCOMPARE(renamed->note(), QStringLiteral("UI   >   Sign in"));
    bool created = true;
    QCOMPARE(f.keeper.getTask(&created, 4, 40, QStringLiteral("UI   >   Login")), task);
    QVERIFY(!created);

    QCOMPARE(f.keeper.taskForTicketId(41), nullptr);
    QCOMPARE(f.keeper.findTicket(-5), nullptr);
    QCOMPARE(f.keeper.taskForTicket(nullptr), nullptr);
}

void TestTaskManager::taskForProject()
{
    KeeperFixture f;
    QCOMPARE(f.keeper.taskForProject(-1), nullptr);

    Task *plain = f.keeper.taskForProject(7);
    QVERIFY(plain);
    QCOMPARE(plain->note(), TaskManager::withoutTaskText());
    QCOMPARE(plain->ticketId(), -1);
    QCOMPARE(f.keeper.taskForProject(7), plain);
    QVERIFY(f.keeper.projectTasksList(-1).isEmpty()); // made, not queued

    Task *other = f.tracked(8, -1, QStringLiteral("Without task"));
    Task *ticketTask = f.tracked(7, 70, QStringLiteral("t"));
    f.tracked(9, 90, QStringLiteral("u"));
    QCOMPARE(f.keeper.taskForProject(7), ticketTask);
    QCOMPARE(f.keeper.taskForProject(8), other);
    QCOMPARE(f.keeper.taskForProject(-1)->projectId(), 9);
}

void TestTaskManager::queueKeepsTwentyNewestOfAProject()
{
    KeeperFixture f;
    QList<Task *> tasks;
    for (int i = 1; i <= 21; ++i)
        tasks << f.tracked(1, 100 + i, QStringLiteral("t%1").arg(i));
    QCOMPARE(queueNotes(f.keeper, companyA), numbered("t", 21, 2));

    // Moving up from within the queue removes nothing.
    tasks[1]->addTrackedSeconds(5);
    QCOMPARE(queueNotes(f.keeper, companyA), QStringList{"t2"} + numbered("t", 21, 3));
    // The pruned task comes back as a newcomer and pushes out the oldest.
    tasks[0]->addTrackedSeconds(5);
    QCOMPARE(queueNotes(f.keeper, companyA), (QStringList{"t1", "t2"} + numbered("t", 21, 4)));
}

void TestTaskManager::newTaskPrunesOnlyItsOwnProject()
{
    KeeperFixture f;
    for (int i = 1; i <= 3; ++i)
        f.tracked(2, 200 + i, QStringLiteral("B%1").arg(i));
    for (int i = 1; i <= 19; ++i)
        f.tracked(1, 100 + i, QStringLiteral("A%1").arg(i));
    QCOMPARE(queueNotes(f.keeper, companyA), numbered("A", 19, 1) + numbered("B", 3, 1));

    f.tracked(2, 299, QStringLiteral("Bnew"));
    QCOMPARE(queueNotes(f.keeper, companyA), QStringList{"Bnew"} + numbered("A", 19, 1));

    // Tasks of another project past position 20 stay until their own project moves.
    KeeperFixture g;
    for (int i = 1; i <= 5; ++i)
        g.tracked(2, 200 + i, QStringLiteral("B%1").arg(i));
    for (int i = 1; i <= 20; ++i)
        g.tracked(1, 100 + i, QStringLiteral("A%1").arg(i));
    QCOMPARE(queueNotes(g.keeper, companyA).size(), 25);
}

void TestTaskManager::projectTasksList()
{
    KeeperFixture f;
    QList<Task *> all;
    for (int i = 1; i <= 12; ++i)
        all.prepend(f.tracked(i % 2 ? 7 : 8, 700 + i, QStringLiteral("n%1").arg(i)));
    all.prepend(f.tracked(7, -1, TaskManager::withoutTaskText()));
    all.prepend(f.tracked(8, -1, TaskManager::withoutTaskText()));
    all.prepend(f.tracked(7, 799, QStringLiteral("latest")));
    QCOMPARE(all.size(), 15);

    QCOMPARE(f.keeper.projectTasksList(-1), all.mid(0, 10));
    QCOMPARE(f.keeper.projectTasksList(-1).at(1)->note(), TaskManager::withoutTaskText());

    QList<Task *> seven;
    for (Task *task : all) {
        if (task->projectId() == 7 && task->note() != TaskManager::withoutTaskText())
            seven << task;
    }
    QCOMPARE(seven.size(), 7);
    QCOMPARE(f.keeper.projectTasksList(7), seven);
    QVERIFY(f.keeper.projectTasksList(5).isEmpty());
}

void TestTaskManager::companySwitch()
{
    KeeperFixture f;
    Task *inA = f.tracked(7, 70, QStringLiteral("a"));
    KeeperFixture::setScope(companyB);
    QVERIFY(f.keeper.projectTasksList(-1).isEmpty());
    Task *inB = f.keeper.taskForProject(7);
    QVERIFY(inB != inA);
    QCOMPARE(inB->note(), TaskManager::withoutTaskText());
    f.tracked(7, 71, QStringLiteral("b"));
    KeeperFixture::setScope(companyA);
    QCOMPARE(f.keeper.projectTasksList(-1), QList<Task *>{inA});
    QCOMPARE(f.keeper.taskForProject(7), inA);
}

void TestTaskManager::userNoteMakesAnotherTask()
{
    KeeperFixture f;
    Task *old =
        f.keeper.taskForTicket(f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "d", true)));
    const QString oldKey = old->key();
    const QString oldHash = old->noteHash();

    Task *noted = f.keeper.taskForUserNote(old, QStringLiteral("review"));
    QVERIFY(noted && noted != old);
    QCOMPARE(noted->note(), QStringLiteral("UI   >   Login (review)"));
    QCOMPARE(noted->userNote(), QStringLiteral("review"));
    QCOMPARE(noted->key(), Task::makeKey(4, 40, noted->note()));
    QCOMPARE(noted->noteHash(), Task::makeNoteHash(4, 40, noted->note()));
    QCOMPARE(noted->ticketNum(), 57);
    QCOMPARE(noted->description(), QStringLiteral("d"));
    QVERIFY(noted->isBug());

    // The old task is untouched and still filed under its key.
    QCOMPARE(old->key(), oldKey);
    QCOMPARE(old->noteHash(), oldHash);
    QCOMPARE(old->note(), QStringLiteral("UI   >   Login"));
    QCOMPARE(old->userNote(), QString());
    bool created = true;
    QCOMPARE(f.keeper.getTask(&created, 4, 40, QStringLiteral("UI   >   Login")), old);
    QVERIFY(!created);
    QCOMPARE(f.keeper.getTask(&created, 4, 40, noted->note()), noted);
    QVERIFY(!created);

    // Through the task itself, to the same filed task; an empty note is the empty-note task.
    QCOMPARE(old->setUserNote(QStringLiteral("review")), noted);
    Task *cleared = noted->setUserNote(QString());
    QCOMPARE(cleared->note(), QString());
    QCOMPARE(cleared->key(), Task::makeKey(4, 40, QString()));
    QCOMPARE(cleared->timerNote(), QString());
    QCOMPARE(noted->note(), QStringLiteral("UI   >   Login (review)"));

    Task invalid(-1, -1, QString(), &f.keeper);
    QCOMPARE(f.keeper.taskForUserNote(&invalid, QStringLiteral("x")), nullptr);
    Task orphan(4, 40, QString(), nullptr);
    QCOMPARE(orphan.setUserNote(QStringLiteral("x")), nullptr);
}

void TestTaskManager::userNoteWhileTimerRuns()
{
    KeeperFixture f;
    Ticket *ticket = f.addTicket(ticketJson(40, 4, 57, "", "Login", "", false, 100, 10));
    Task *old = f.keeper.taskForTicket(ticket);
    Task *existing = f.keeper.taskForUserNote(old, QStringLiteral("x"));
    QVERIFY(!existing->isBug());

    // The timer started on `old` as a bug; the note changes twice while it runs.
    old->setBug(true);
    QVERIFY(old->cacheTicketTimes());
    old->applyTicketTimes(40);
    QCOMPARE(ticket->spentTime(), 140);
    Globals::instance()->setTimerActive(true);
    Task *target = f.keeper.taskForUserNote(old, QStringLiteral("x"));
    QCOMPARE(target, existing);
    QVERIFY(target->isBug());
    QCOMPARE(target->cachedTicketSpentTime(), 100);
    QCOMPARE(target->cachedTicketBugTime(), 10);
    target->applyTicketTimes(50);
    QCOMPARE(ticket->spentTime(), 150);
    QCOMPARE(ticket->spentTimeBugs(), 60);
}

void TestTaskManager::toVariantLeavesOutWhatIsGone()
{
    KeeperFixture f;
    f.setCompanies({companyA, companyB});
    f.setProjects({1, 2});
    Task *kept = f.tracked(1, -1, QStringLiteral("kept"), 60);
    Task *idle = f.tracked(2, -1, QStringLiteral("idle"), 0);
    Task *unknownProject = f.tracked(3, -1, QStringLiteral("project gone"), 60);
    KeeperFixture::setScope(companyB);
    Task *otherCompany = f.tracked(3, -1, QStringLiteral("other company"), 60); // not checked
    KeeperFixture::setScope(QStringLiteral("company-gone"));
    f.tracked(1, -1, QStringLiteral("company gone"), 60);
    KeeperFixture::setScope(companyA);

    const QVariant form = f.keeper.toVariant();
    const QVariantMap tasks = section(form, "tasks");
    QCOMPARE(tasks.keys(), (QStringList{companyA, companyB}));
    QCOMPARE(tasks.value(companyA).toMap().keys(), QStringList{kept->key()});
    QCOMPARE(tasks.value(companyB).toMap().keys(), QStringList{otherCompany->key()});

    const QVariantMap queues = section(form, "queues");
    QCOMPARE(queues.value(companyA).toList(),
             (QVariantList{unknownProject->key(), idle->key(), kept->key()}));
    QCOMPARE(queues.size(), 3);
}

void TestTaskManager::toVariantKeepsAllBeforeListsLoad()
{
    KeeperFixture f;
    f.setProjects({}); // only the "all" row
    QCOMPARE(f.projects.count(), 1);
    f.tracked(1, -1, QStringLiteral("a"));
    f.tracked(3, 30, QStringLiteral("b"));
    KeeperFixture::setScope(companyB);
    f.tracked(1, -1, QStringLiteral("c"));

    const QVariantMap tasks = section(f.keeper.toVariant(), "tasks");
    QCOMPARE(tasks.value(companyA).toMap().size(), 2);
    QCOMPARE(tasks.value(companyB).toMap().size(), 1);
}

void TestTaskManager::fromVariantRestores()
{
    KeeperFixture f;
    f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "d", true));
    Task *ticketTask = f.keeper.taskForTicketId(40);
    ticketTask->addTrackedSeconds(100);
    Task *noted = ticketTask->setUserNote(QStringLiteral("review"));
    noted->addTrackedSeconds(50);
    f.tracked(5, -1, TaskManager::withoutTaskText(), 30);
    KeeperFixture::setScope(companyB);
    f.tracked(6, 60, QStringLiteral("b"), 20);
    KeeperFixture::setScope(companyA);
    const QVariant form = f.keeper.toVariant();

    KeeperFixture g;
    g.keeper.fromVariant(form);
    QCOMPARE(g.keeper.toVariant(), form);
    const QList<Task *> recent = g.keeper.projectTasksList(-1);
    QCOMPARE(recent.size(), 3);
    QCOMPARE(recent.at(1)->note(), QStringLiteral("UI   >   Login (review)"));
    QCOMPARE(recent.at(1)->userNote(), QStringLiteral("review"));
    QCOMPARE(recent.at(1)->spentTime(), 150);
    bool created = true;
    QCOMPARE(g.keeper.getTask(&created, 4, 40, QStringLiteral("UI   >   Login (review)")),
             recent.at(1));
    QVERIFY(!created);
    QCOMPARE(g.keeper.getTask(&created, 4, 40, QStringLiteral("UI   >   Login"))->spentTime(), 100);
    QVERIFY(!created);
}

void TestTaskManager::fromVariantBadInput_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("notesA"); // stored tasks of company-a, sorted
    QTest::addColumn<QStringList>("queueA");

    const auto task = [](int project, const QString &note) {
        return QVariantMap{{"projectId", project}, {"note", note}, {"spentTime", 10}};
    };
    const QString keyX = Task::makeKey(1, -1, "x");
    const QString keyY = Task::makeKey(1, -1, "y");

    QTest::newRow("invalid variant") << QVariant() << QStringList() << QStringList();
    QTest::newRow("text") << QVariant("tasks") << QStringList() << QStringList();
    QTest::newRow("sections of the wrong type")
        << QVariant(QVariantMap{{"tasks", "x"}, {"queues", 5}}) << QStringList() << QStringList();
    QTest::newRow("scope values that are no map or list")
        << QVariant(QVariantMap{{"tasks", QVariantMap{{companyA, QVariantList{1}}}},
                                {"queues", QVariantMap{{companyA, "x"}}}})
        << QStringList() << QStringList();
    QTest::newRow("entries skipped one by one")
        << QVariant(QVariantMap{
               {"tasks", QVariantMap{{companyA, QVariantMap{{"a", task(1, "x")},
                                                            {"b", 17},
                                                            {"c", QVariantMap()},
                                                            {"d", task(1, "y")}}}}},
               {"queues",
                QVariantMap{{companyA, QVariantList{keyY, "no such key", 42, keyX, keyY}}}}})
        << QStringList{"x", "y"} << QStringList{"y", "x"};
    QTest::newRow("same key twice: the later entry wins")
        << QVariant(QVariantMap{
               {"tasks",
                QVariantMap{{companyA, QVariantMap{{"a", task(1, "x")},
                                                   {"b", QVariantMap{{"projectId", 1},
                                                                     {"note", "x"},
                                                                     {"spentTime", 99}}}}}}}})
        << QStringList{"x:99"} << QStringList();
    QTest::newRow("queue of a scope without tasks")
        << QVariant(QVariantMap{{"queues", QVariantMap{{companyA, QVariantList{keyX}}}}})
        << QStringList() << QStringList();
}

void TestTaskManager::fromVariantBadInput()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, notesA);
    QFETCH(QStringList, queueA);

    KeeperFixture f;
    f.keeper.fromVariant(stored);
    const QVariant form = f.keeper.toVariant();
    QStringList notes;
    for (const QVariant &entry : section(form, "tasks").value(companyA).toMap()) {
        const QVariantMap map = entry.toMap();
        notes << (map.value("spentTime").toInt() == 99 ? map.value("note").toString() + ":99"
                                                       : map.value("note").toString());
    }
    notes.sort();
    QCOMPARE(notes, notesA);
    QStringList queue;
    for (Task *task : f.keeper.projectTasksList(-1))
        queue << task->note();
    QCOMPARE(queue, queueA);
    QVERIFY(section(form, "queues").value(companyA).toList().size() == queueA.size());
}

TAVO_TEST_GUILESS_MAIN(TestTaskManager)
#include "tst_taskmanager.moc"
