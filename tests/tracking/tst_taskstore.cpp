#include "taskfixture.h"

#include "api/apiconstants.h"
#include "app/cachestorage.h"
#include "model/user.h"

#include "processrunner.h"
#include "testhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include "testmain.h"

namespace {
const QString alice = QStringLiteral("alice@example.com");
const QString companyA = QStringLiteral("company-a");
const QString companyB = QStringLiteral("company-b");

void signIn(const QString &email)
{
    Globals::instance()->options()->user()->fromJson(QJsonObject{{"email", email}});
}

QJsonObject stored(const Task *task)
{
    return QJsonObject::fromVariantMap(task->toVariantMap().toMap());
}
} // namespace

// The keeper saved into the per-user cache file and read back by another process.
class TestTaskStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void keeperSurvivesSaveAndNewProcess();
    void savedBeforeListsLoadKeepsEveryTask();

private:
    // The keeper of `email` as a new process reads it from the cache.
    QJsonObject readInNewProcess(const TestHome &home, const QString &email, const QString &scope);
    void save(const TaskManager &keeper);
};

void TestTaskStore::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
}

void TestTaskStore::init()
{
    KeeperFixture::setScope(companyA);
    signIn(alice);
}

void TestTaskStore::cleanup()
{
    CacheStorage::instance()->close();
    signIn(QString());
}

void TestTaskStore::cleanupTestCase()
{
    Globals::instance()->shutdown();
}

QJsonObject TestTaskStore::readInNewProcess(const TestHome &home, const QString &email,
                                            const QString &scope)
{
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProcessResult run = runProcess(QStringLiteral(TASKSTORE_PROBE), {email, scope}, env);
    if (!run.started || run.timedOut || run.exitCode != 0) {
        qWarning() << "probe failed" << run.exitCode << run.err;
        return QJsonObject();
    }
    return QJsonDocument::fromJson(run.out).object();
}

void TestTaskStore::save(const TaskManager &keeper)
{
    CacheStorage *cache = CacheStorage::instance();
    cache->save(TaskManager::cacheType, keeper.toVariant(), QString());
    cache->close();
}

void TestTaskStore::keeperSurvivesSaveAndNewProcess()
{
    TestHome home;
    CacheStorage::instance()->init();
    QVERIFY(CacheStorage::instance()->isOpen());

    KeeperFixture f;
    f.setCompanies({companyA, companyB});
    f.setProjects({4, 5});
    f.addTicket(ticketJson(40, 4, 57, "UI", "Login", "short", true));
    Task *ticketTask = f.keeper.taskForTicketId(40);
    ticketTask->addTrackedSeconds(100);
    Task *noted = ticketTask->setUserNote(QStringLiteral("review"));
    noted->addTrackedSeconds(50);
    noted->setNoteHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
    Task *plain = f.tracked(5, -1, TaskManager::withoutTaskText(), 30);
    Task *gone = f.tracked(6, -1, QStringLiteral("project gone"), 10);
    KeeperFixture::setScope(companyB);
    Task *inB = f.tracked(9, 90, QStringLiteral("other company"), 20);
    KeeperFixture::setScope(companyA);
    save(f.keeper);

    const QJsonObject read = readInNewProcess(home, alice, companyA);
    QVERIFY(!read.isEmpty());
    const QJsonObject tasksA = read.value("tasks").toObject().value(companyA).toObject();
    QStringList expectedKeys{ticketTask->key(), noted->key(), plain->key()};
    expectedKeys.sort();
    QCOMPARE(tasksA.keys(), expectedKeys);
    for (const Task *task : {ticketTask, noted, plain})
        QCOMPARE(tasksA.value(task->key()).toObject(), stored(task));

    // Before and after the note change: two tasks, each under its own key.
    QCOMPARE(tasksA.value(ticketTask->key()).toObject().value("note").toString(),
             QStringLiteral("UI   >   Login"));
    QCOMPARE(tasksA.value(noted->key()).toObject().value("userNote").toString(),
             QStringLiteral("review"));
    QCOMPARE(tasksA.value(noted->key()).toObject().value("spentTime").toInt(), 150);

    // The queue loses only the task that was not stored.
    QCOMPARE(read.value("queues").toObject().value(companyA).toArray(),
             (QJsonArray{plain->key(), noted->key(), ticketTask->key()}));
    QCOMPARE(read.value("recent").toArray(),
             (QJsonArray{plain->key(), noted->key(), ticketTask->key()}));
    QVERIFY(!tasksA.contains(gone->key()));

    const QJsonObject tasksB = read.value("tasks").toObject().value(companyB).toObject();
    QCOMPARE(tasksB.keys(), QStringList{inB->key()});
    QCOMPARE(read.value("queues").toObject().value(companyB).toArray(), QJsonArray{inB->key()});
}

void TestTaskStore::savedBeforeListsLoadKeepsEveryTask()
{
    TestHome home;
    CacheStorage::instance()->init();
    QVERIFY(CacheStorage::instance()->isOpen());

    KeeperFixture f; // companies empty, projects only the "all" row
    const Task *a = f.tracked(4, -1, QStringLiteral("a"), 10);
    const Task *b = f.tracked(6, 60, QStringLiteral("b"), 10);
    KeeperFixture::setScope(companyB);
    const Task *c = f.tracked(7, -1, QStringLiteral("c"), 10);
    KeeperFixture::setScope(companyA);
    save(f.keeper);

    const QJsonObject read = readInNewProcess(home, alice, companyA);
    const QJsonObject tasks = read.value("tasks").toObject();
    QCOMPARE(tasks.value(companyA).toObject().size(), 2);
    QCOMPARE(tasks.value(companyA).toObject().value(a->key()).toObject(), stored(a));
    QCOMPARE(tasks.value(companyA).toObject().value(b->key()).toObject(), stored(b));
    QCOMPARE(tasks.value(companyB).toObject().value(c->key()).toObject(), stored(c));
    QCOMPARE(read.value("recent").toArray(), (QJsonArray{b->key(), a->key()}));
}

TAVO_TEST_MAIN(TestTaskStore)
#include "tst_taskstore.moc"
