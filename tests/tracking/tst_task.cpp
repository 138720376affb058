#include "taskfixture.h"

#include "api/apiconstants.h"
#include "app/globals.h"

#include <QtTest>
#include "testmain.h"

#include <functional>

// The unit of tracked work: identity, texts, times and stored form.
class TestTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keyAndNoteHash_data();
    void keyAndNoteHash();
    void newTaskFields();
    void ticketTexts_data();
    void ticketTexts();
    void taskTexts_data();
    void taskTexts();
    void ticketOfAnotherProjectIsNotTheTasks();
    void fillingFromTicket();
    void copyDescription();
    void trackedSeconds_data();
    void trackedSeconds();
    void storedFormRoundTrip();
    void storedFormOfUnfilledTask();
    void storedFormBadValues_data();
    void storedFormBadValues();
};

// Requests still on their way are ended with the network manager before the process
// exits, so the network thread never runs into the exit handlers.
void TestTask::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

void TestTask::initTestCase()
{
    // Nothing here may reach a real host: pulls go to a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
}

void TestTask::init()
{
    KeeperFixture::setScope(QStringLiteral("company-a"));
}

void TestTask::keyAndNoteHash_data()
{
    QTest::addColumn<int>("projectId");
    QTest::addColumn<int>("ticketId");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("noteHash");

    // Digests from md5sum over the texts "p.t.note" and "p|t|note" (-1 empty in the latter).
    QTest::newRow("project task") << 12 << -1 << "Without task"
                                  << "8233c68955bab627ca80e04e79519509"
                                  << "57256423b4d1837dff6d887a4422eae5";
    QTest::newRow("plain ticket task") << 12 << 345 << ""
                                       << "5a48ae804955205cc669dca57e3f99e6"
                                       << "37b8b368714061849d7d5c8e2fb0eb86";
    QTest::newRow("id -2 stays") << -2 << 7 << "x"
                                 << "ada4abe97841e377e4e4609875323051"
                                 << "085d04b360089204a37cc33fef3ca480";
    QTest::newRow("per-cent signs") << 5 << -1 << "50%1 done %2"
                                    << "12065ea3d3edada2ee480b36dab51540"
                                    << "db6356574caa8effee03b4abf24f1bf4";
    QTest::newRow("utf-8") << 3 << 9 << QString::fromUtf8("Zürich ✓")
                           << "258b4265b1a3308975accc58cb2781e3"
                           << "801c586d00f6f7a1fd3c4bbfaefe49c6";
}

void TestTask::keyAndNoteHash()
{
    QFETCH(int, projectId);
    QFETCH(int, ticketId);
    QFETCH(QString, note);
    QFETCH(QString, key);
    QFETCH(QString, noteHash);
    QCOMPARE(Task::makeKey(projectId, ticketId, note), key);
    QCOMPARE(Task::makeNoteHash(projectId, ticketId, note), noteHash);

    Task task(projectId, ticketId, note, nullptr);
    QCOMPARE(task.key(), key);
    QCOMPARE(task.noteHash(), noteHash);
}

void TestTask::newTaskFields()
{
    KeeperFixture f;
    Task *task = f.keeper.getOrCreateTask(12, -1, QStringLiteral("Without task"));
    QVERIFY(task);
    QCOMPARE(task->ticketNum(), -1);
    QCOMPARE(task->userNote(), QString());
    QCOMPARE(task->description(), QString());
    QCOMPARE(task->spentTime(), 0);
    QCOMPARE(task->bugTime(), 0);
    QVERIFY(task->isValid());
    QVERIFY(!task->isTicketTask());
    QVERIFY(!task->ticket());
    QCOMPARE(task->originalNote(), QStringLiteral("Without task")); // falls back to the note
}

void TestTask::ticketTexts_data()
{
    QTest::addColumn<bool>("hasTicket");
    QTest::addColumn<QString>("tag1");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortDescription");

    const QString words150 = QStringLiteral("abcd ").repeated(29) + QStringLiteral("abcde");
    const QString words151 = QStringLiteral("abcd ").repeated(29) + QStringLiteral("abcdef");
    const QString cut151 = QStringLiteral("abcd ").repeated(28) + QStringLiteral("abcd");
    const QString solid151(151, QLatin1Char('x'));
    const QString spaced = QStringLiteral("  one \n\t two   ") + QString(300, QLatin1Char(' ')) +
                           QStringLiteral("three  ");

    QTest::newRow("no ticket") << false << ""
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("tag1 and name") << true << "UI"
                                   << "Login"
                                   << "d"
                                   << "UI   >   Login"
                                   << "d";
    QTest::newRow("name alone") << true << ""
                                << "Login"
                                << ""
                                << "Login"
                                << "";
    QTest::newRow("tag1 alone") << true << "UI"
                                << ""
                                << ""
                                << "UI"
                                << "";
    QTest::newRow("neither: description") << true << ""
                                          << "" << spaced << "one two three"
                                          << "one two three";
    QTest::newRow("150 characters stay") << true << ""
                                         << "" << words150 << words150 << words150;
    QTest::newRow("151 cut before last blank") << true << ""
                                               << "" << words151 << cut151 << cut151;
    QTest::newRow("151 without blank")
        << true << ""
        << "" << solid151 << solid151.left(150) << solid151.left(150);
    QTest::newRow("per-cent in both") << true << "T%2"
                                      << "%1 name"
                                      << ""
                                      << "T%2   >   %1 name"
                                      << "";
}

void TestTask::ticketTexts()
{
    QFETCH(bool, hasTicket);
    QFETCH(QString, tag1);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, title);
    QFETCH(QString, shortDescription);

    KeeperFixture f;
    const Ticket *ticket =
        hasTicket ? f.addTicket(ticketJson(40, 4, 57, tag1, name, description)) : nullptr;
    QCOMPARE(Task::ticketTitle(ticket), title);
    QCOMPARE(Task::shortDescription(ticket), shortDescription);
    if (ticket) {
        Task *task = f.keeper.taskForTicket(ticket);
        QCOMPARE(task->title(), title);
        QCOMPARE(task->note(), title);
        QCOMPARE(task->description(), shortDescription);
    }
}

namespace {
using Setup = std::function<Task *(KeeperFixture &)>;
}
Q_DECLARE_METATYPE(Setup)

void TestTask::taskTexts_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("numberPrefix");
    QTest::addColumn<QString>("timerNote");
    QTest::addColumn<QString>("titleWithUserNote");

    const auto loaded = [](KeeperFixture &f) {
        return f.keeper.taskForTicket(f.addTicket(ticketJson(40, 4, 57, "UI", "Login")));
    };

    QTest::newRow("invalid") << Setup([](KeeperFixture &) {
        static Task invalid(-1, -1, QString(), nullptr);
        return &invalid;
    }) << "none"
                             << ""
                             << ""
                             << "";
    QTest::newRow("plain project task")
        << Setup([](KeeperFixture &f) { return f.keeper.taskForProject(7); }) << "Without task"
        << ""
        << "Without task"
        << "";
    QTest::newRow("plain ticket task, loaded") << Setup(loaded) << "57. UI   >   Login"
                                               << "57. "
                                               << ""
                                               << "UI   >   Login";
    QTest::newRow("ticket task, number unknown, not loaded")
        << Setup([](KeeperFixture &f) { return f.keeper.getOrCreateTask(4, 41, QString()); }) << ""
        << ""
        << ""
        << "";
    QTest::newRow("project task with user note") << Setup([](KeeperFixture &f) {
        return f.keeper.taskForProject(7)->setUserNote(QStringLiteral("call"));
    }) << " (call)"
                                                 << ""
                                                 << " (call)"
                                                 << " (call)";
    QTest::newRow("ticket task with user note") << Setup([loaded](KeeperFixture &f) {
        return loaded(f)->setUserNote(QStringLiteral("fix %1"));
    }) << "57. UI   >   Login (fix %1)"
                                                << "57. "
                                                << "UI   >   Login (fix %1)"
                                                << "UI   >   Login (fix %1)";
    QTest::newRow("ticket task with user note, ticket gone") << Setup([loaded](KeeperFixture &f) {
        Task *task = loaded(f)->setUserNote(QStringLiteral("fix"));
        f.tickets.clearAll();
        return task;
    }) << "57. UI   >   Login (fix)"
                                                             << "57. "
                                                             << "UI   >   Login (fix)"
                                                             << " (fix)";
}

void TestTask::taskTexts()
{
    QFETCH(Setup, setup);
    QFETCH(QString, label);
    QFETCH(QString, numberPrefix);
    QFETCH(QString, timerNote);
    QFETCH(QString, titleWithUserNote);

    KeeperFixture f;
    Task *task = setup(f);
    QVERIFY(task);
    QCOMPARE(task->label(), label);
    QCOMPARE(task->numberPrefix(), numberPrefix);
    QCOMPARE(task->timerNote(), timerNote);
    QCOMPARE(task->titleWithUserNote(), titleWithUserNote);
    QCOMPARE(task->noteHash(), Task::makeNoteHash(task->projectId(), task->ticketId(), timerNote));
}

void TestTask::ticketOfAnotherProjectIsNotTheTasks()
{
    KeeperFixture f;
    Ticket *ticket = f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "", true, 100, 30));
    Task *task = f.keeper.getOrCreateTask(5, 40, QStringLiteral("note")); // project 5, not 4
    QCOMPARE(task->ticket(), ticket);
    QVERIFY(!task->isForTicket(ticket));
    QCOMPARE(task->title(), QString());
    QCOMPARE(task->originalNote(), QStringLiteral("note"));
    int spent = -7, bug = -7;
    QVERIFY(!task->readTicketTimes(&spent, &bug));
    QCOMPARE(spent, -7);
    task->updateFromTicket(ticket);
    QCOMPARE(task->ticketNum(), -1);
    task->setBug(true);
    task->writeTicketTimes(1, 2);
    QCOMPARE(ticket->spentTime(), 100);
    QCOMPARE(ticket->spentTimeBugs(), 30);
}

void TestTask::fillingFromTicket()
{
    KeeperFixture f;
    Ticket *ticket =
        f.addTicket(ticketJson(40, 4, 57, "UI", "Login", " long  text ", true, 100, 30));
    // Made before the ticket is known: the number and title come later.
    Task *task = f.keeper.getOrCreateTask(4, 40, QStringLiteral("UI   >   Login"));
    QCOMPARE(task->ticketNum(), 57); // getOrCreateTask fills a new task from its loaded ticket
    QCOMPARE(task->description(), QStringLiteral("long text"));
    QVERIFY(task->isBug());
    QCOMPARE(task->spentTime(), 100);
    QCOMPARE(task->bugTime(), 30);
    QCOMPARE(task->timerNote(), QString());
    QCOMPARE(task->noteHash(), Task::makeNoteHash(4, 40, QString()));

    // The ticket's totals change on the service; a sync takes them, the title stays.
    ticket->setSpentTime(500);
    ticket->setSpentTimeBugs(50);
    ticket->setName(QStringLiteral("Logout"));
    task->syncFromTicket();
    QCOMPARE(task->spentTime(), 500);
    QCOMPARE(task->bugTime(), 50);
    QCOMPARE(task->originalNote(), QStringLiteral("UI   >   Login"));
}

void TestTask::copyDescription()
{
    KeeperFixture f;
    Task *source = f.keeper.taskForTicket(f.addTicket(ticketJson(40, 4, 57, "", "A", "d", true)));
    Task *copy = f.keeper.getOrCreateTask(4, 40, QStringLiteral("other"), source);
    QCOMPARE(copy->description(), QStringLiteral("d"));
    QCOMPARE(copy->ticketNum(), 57);
    QVERIFY(copy->isBug());
    copy->copyDescriptionFrom(nullptr);
    QCOMPARE(copy->ticketNum(), 57);

    // A project task made as a copy takes nothing.
    Task *projectCopy = f.keeper.getOrCreateTask(4, -1, QStringLiteral("p"), source);
    QCOMPARE(projectCopy->ticketNum(), -1);
    QVERIFY(!projectCopy->isBug());
}

void TestTask::trackedSeconds_data()
{
    QTest::addColumn<bool>("bug");
    QTest::addColumn<int>("taskBug");
    QTest::addColumn<int>("ticketSpent");
    QTest::addColumn<int>("ticketBug");
    QTest::newRow("bug task") << true << 5 + 90 << 100 + 90 << 30 + 90;
    QTest::newRow("plain task") << false << 5 << 100 + 90 << 30;
}

void TestTask::trackedSeconds()
{
    QFETCH(bool, bug);
    QFETCH(int, taskBug);
    QFETCH(int, ticketSpent);
    QFETCH(int, ticketBug);

    KeeperFixture f;
    Ticket *ticket = f.addTicket(ticketJson(40, 4, 57, "", "A", "", false, 100, 30));
    Task *task = f.keeper.taskForTicket(ticket);
    task->setBug(bug);
    task->setSpentTime(10);
    task->setBugTime(5);
    QVERIFY(task->cacheTicketTimes());
    QCOMPARE(task->cachedTicketSpentTime(), 100);

    // While the timer runs the ticket shows its start value plus the elapsed seconds.
    task->applyTicketTimes(30);
    QCOMPARE(ticket->spentTime(), 130);
    task->addTrackedSeconds(90);
    QCOMPARE(task->spentTime(), 100);
    QCOMPARE(task->bugTime(), taskBug);
    QCOMPARE(ticket->spentTime(), ticketSpent);
    QCOMPARE(ticket->spentTimeBugs(), ticketBug);
    QCOMPARE(f.keeper.projectTasksList(-1), QList<Task *>{task});

    // An invalid task only counts all seconds.
    Task invalid(-1, -1, QString(), &f.keeper);
    invalid.setBug(true);
    invalid.addTime(9);
    QCOMPARE(invalid.spentTime(), 9);
    QCOMPARE(invalid.bugTime(), 0);
    QVERIFY(!invalid.isBug());
}

void TestTask::storedFormRoundTrip()
{
    KeeperFixture f;
    Task *task =
        f.keeper.taskForTicket(f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "d", true)));
    task = task->setUserNote(QStringLiteral("review"));
    task->setNoteHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
    task->setSpentTime(3600);
    task->setBugTime(1200);

    const QVariantMap map = task->toVariantMap().toMap();
    QCOMPARE(map.size(), 11);
    QCOMPARE(map.value("projectId"), QVariant(4));
    QCOMPARE(map.value("ticketId"), QVariant(40));
    QCOMPARE(map.value("ticketNum"), QVariant(57));
    QCOMPARE(map.value("note"), QVariant("UI   >   Login (review)"));
    QCOMPARE(map.value("originalNote"), QVariant("UI   >   Login"));
    QCOMPARE(map.value("noteHash"), QVariant("0123456789abcdef0123456789abcdef"));
    QCOMPARE(map.value("description"), QVariant("d"));
    QCOMPARE(map.value("isBug"), QVariant(true));
    QCOMPARE(map.value("spentTime"), QVariant(3600));
    QCOMPARE(map.value("bugTime"), QVariant(1200));
    QCOMPARE(map.value("userNote"), QVariant("review"));

    f.tickets.clearAll(); // the copy must not lean on the loaded ticket
    Task copy(-1, -1, QString(), &f.keeper);
    copy.fromVariantMap(map);
    QCOMPARE(copy.key(), task->key());
    QCOMPARE(copy.noteHash(), task->noteHash()); // read, not recomputed
    QCOMPARE(copy.toVariantMap(), task->toVariantMap());
    QCOMPARE(copy.timerNote(), QStringLiteral("UI   >   Login (review)"));
}

void TestTask::storedFormOfUnfilledTask()
{
    KeeperFixture f;
    Task *task = f.keeper.getOrCreateTask(4, 41, QStringLiteral("typed"));
    QCOMPARE(task->toVariantMap().toMap().value("originalNote"), QVariant("typed"));

    Task empty(7, 7, QStringLiteral("x"), nullptr);
    empty.fromVariantMap(QVariantMap());
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.key(), Task::makeKey(-1, -1, QString()));
    QCOMPARE(empty.noteHash(), QString());
    QCOMPARE(empty.label(), QStringLiteral("none"));
}

void TestTask::storedFormBadValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("projectId");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("spentTime");
    QTest::addColumn<bool>("bug");

    QTest::newRow("not a map") << QVariant(QStringLiteral("junk")) << -1 << "" << 0 << false;
    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << -1 << "" << 0 << false;
    QTest::newRow("wrong types") << QVariant(QVariantMap{{"projectId", "abc"},
                                                         {"note", QVariantList{"a"}},
                                                         {"spentTime", QVariantMap{{"a", 1}}},
                                                         {"isBug", "yes"}})
                                 << -1 << "" << 0 << false;
    QTest::newRow("numbers as text")
        << QVariant(QVariantMap{{"projectId", "8"}, {"note", "n"}, {"spentTime", 5}, {"isBug", 1}})
        << 8 << "n" << 5 << true;
}

void TestTask::storedFormBadValues()
{
    QFETCH(QVariant, stored);
    QFETCH(int, projectId);
    QFETCH(QString, note);
    QFETCH(int, spentTime);
    QFETCH(bool, bug);

    Task task(3, 3, QStringLiteral("before"), nullptr);
    task.fromVariantMap(stored);
    QCOMPARE(task.projectId(), projectId);
    QCOMPARE(task.note(), note);
    QCOMPARE(task.spentTime(), spentTime);
    QCOMPARE(task.isBug(), bug);
    QCOMPARE(task.key(), Task::makeKey(projectId, -1, note));
}

TAVO_TEST_GUILESS_MAIN(TestTask)
#include "tst_task.moc"
