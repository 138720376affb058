#include "model/entitycollection.h"
#include "model/ticket.h"

#include <QJsonArray>
#include <QPointer>
#include <QtTest>
#include "testmain.h"

namespace {

QJsonArray ids(int first, int count)
{
    QJsonArray a;
    for (int id = first; id < first + count; ++id)
        a.append(QJsonObject{{"id", id}, {"name", QString("n%1").arg(id)}});
    return a;
}

QList<int> idsOf(const EntityCollection &c)
{
    QList<int> out;
    for (const EntityBase *e : c.entities())
        out.append(e->id());
    return out;
}

QList<int> range(int first, int count)
{
    QList<int> out;
    for (int id = first; id < first + count; ++id)
        out.append(id);
    return out;
}

std::unique_ptr<EntityCollection> tickets(const QJsonArray &content)
{
    auto c = std::make_unique<EntityCollection>([](QObject *p) { return new Ticket(p); });
    c->setFromJson(content);
    c->setStepBudgetMs(0); // one entry a turn
    return c;
}

} // namespace

// A list replaced over several turns of the event loop.
class TestSteppedList : public QObject
{
    Q_OBJECT
private slots:
    void listStaysUntilTheNewOneIsWhole();
    void entriesReportOnlyUnderTheirRow();
    void newerReplacementTakesThePlace_data();
    void newerReplacementTakesThePlace();
    void cancelledByItsOwnerOnly();
    void objectsReadMeanwhileAreLaidOver();
    void collectionGoesMidway();
};

void TestSteppedList::listStaysUntilTheNewOneIsWhole()
{
    auto c = tickets(ids(1, 2));
    QPointer<EntityBase> old = c->at(0);
    QStringList log;
    connect(c.get(), &EntityCollection::beforeAllUpdated, this,
            [&] { log << QString("before %1").arg(c->count()); });
    connect(c.get(), &EntityCollection::allUpdated, this,
            [&] { log << QString("all %1").arg(c->count()); });
    int done = 0;
    QObject owner;
    c->setFromJsonInSteps(ids(10, 5), &owner, [&] {
        ++done;
        log << "done";
    });
    int turns = 0;
    while (c->isReplacing() && turns < 100) {
        QCOMPARE(idsOf(*c), range(1, 2));
        QVERIFY(log.isEmpty());
        QCoreApplication::processEvents();
        ++turns;
    }
    QVERIFY2(turns >= 5, qPrintable(QString::number(turns))); // one entry a turn
    QCOMPARE(log, QStringList({"before 2", "all 5", "done"}));
    QCOMPARE(idsOf(*c), range(10, 5));
    QCOMPARE(done, 1);
    // The old entries go in later turns, not while the list is replaced.
    QVERIFY(old);
    QTRY_VERIFY(!old);
}

void TestSteppedList::entriesReportOnlyUnderTheirRow()
{
    auto c = tickets(ids(1, 2));
    auto *old = qobject_cast<Ticket *>(c->at(1));
    QList<int> rows;
    connect(c.get(), &EntityCollection::entityUpdated, this, [&](int row) { rows << row; });
    QObject owner;
    c->setFromJsonInSteps(ids(10, 3), &owner, [] {});
    QCoreApplication::processEvents();
    QVERIFY(c->isReplacing());
    // An entry made aside is not the list's row 0 yet; the old row 1 still reports.
    old->setSpentTime(5);
    QCOMPARE(rows, QList<int>({1}));
    // Once the list is replaced, the old entry (going in a later turn) reports nothing.
    connect(c.get(), &EntityCollection::allUpdated, this, [&] { old->setSpentTime(6); });
    QTRY_VERIFY(!c->isReplacing());
    QCOMPARE(rows, QList<int>({1}));
    qobject_cast<Ticket *>(c->at(2))->setSpentTime(7);
    QCOMPARE(rows, QList<int>({1, 2}));
}

void TestSteppedList::newerReplacementTakesThePlace_data()
{
    QTest::addColumn<QString>("newer");
    QTest::newRow("setFromJson") << "set";
    QTest::newRow("clearAll") << "clear";
    QTest::newRow("another in steps") << "steps";
}

// A newer whole list wins: the first one never shows, and its owner hears that its
// replacement ended in a later turn, not from inside the newer one.
void TestSteppedList::newerReplacementTakesThePlace()
{
    QFETCH(QString, newer);
    auto c = tickets(ids(1, 2));
    QList<QList<int>> shown;
    connect(c.get(), &EntityCollection::allUpdated, this, [&] { shown << idsOf(*c); });
    QObject owner;
    int firstDone = 0;
    c->setFromJsonInSteps(ids(10, 5), &owner, [&] { ++firstDone; });
    QCoreApplication::processEvents();
    int secondDone = 0;
    if (newer == "set")
        c->setFromJson(ids(20, 2));
    else if (newer == "clear")
        c->clearAll();
    else
        c->setFromJsonInSteps(ids(20, 2), &owner, [&] { ++secondDone; });
    QCOMPARE(firstDone, 0);
    QTRY_COMPARE(firstDone, 1);
    QTRY_VERIFY(!c->isReplacing());
    const QList<int> wanted = newer == "clear" ? QList<int>() : range(20, 2);
    QCOMPARE(idsOf(*c), wanted);
    QCOMPARE(shown, QList<QList<int>>({wanted}));
    QCOMPARE(secondDone, newer == "steps" ? 1 : 0);
    QTest::qWait(50);
    QCOMPARE(firstDone, 1);
}

void TestSteppedList::cancelledByItsOwnerOnly()
{
    auto c = tickets(ids(1, 2));
    QObject owner;
    QObject other;
    int done = 0;
    c->setFromJsonInSteps(ids(10, 5), &owner, [&] { ++done; });
    c->cancelSteps(&other);
    QVERIFY(c->isReplacing());
    c->cancelSteps(&owner);
    QVERIFY(!c->isReplacing());
    QTest::qWait(50);
    QCOMPARE(done, 0);
    QCOMPARE(idsOf(*c), range(1, 2));
}

// Objects read one by one after the replacement's list was on its way are newer: an
// unknown one is appended to the new list, a known one rewrites its entry.
void TestSteppedList::objectsReadMeanwhileAreLaidOver()
{
    auto c = tickets(ids(1, 2));
    QObject owner;
    c->expectReplacement(&owner);
    c->updateOrAppendFromJson(QJsonObject{{"id", 3}, {"name", "new"}});
    c->updateOrAppendFromJson(QJsonObject{{"id", 10}, {"name", "edited"}});
    c->updateOrAppendFromJson(QJsonObject{{"id", 1}, {"name", "old list only"}});
    QCOMPARE(idsOf(*c), QList<int>({1, 2, 3, 10}));
    int done = 0;
    c->setFromJsonInSteps(ids(10, 2), &owner, [&] { ++done; });
    // Read while the entries are made.
    c->updateOrAppendFromJson(QJsonObject{{"id", 11}, {"name", "edited too"}});
    QTRY_COMPARE(done, 1);
    QCOMPARE(idsOf(*c), QList<int>({10, 11, 3, 1}));
    QCOMPARE(qobject_cast<Ticket *>(c->at(0))->name(), QString("Edited"));
    QCOMPARE(qobject_cast<Ticket *>(c->at(1))->name(), QString("Edited too"));
    QCOMPARE(qobject_cast<Ticket *>(c->at(2))->name(), QString("New"));

    // Another owner's list, or one after a cancel, takes nothing read before it.
    c->expectReplacement(&owner);
    c->updateOrAppendFromJson(QJsonObject{{"id", 40}});
    c->cancelSteps(&owner);
    done = 0;
    c->setFromJsonInSteps(ids(20, 1), &owner, [&] { ++done; });
    QTRY_COMPARE(done, 1);
    QCOMPARE(idsOf(*c), QList<int>({20}));
}

void TestSteppedList::collectionGoesMidway()
{
    auto c = tickets(ids(1, 2));
    QObject owner;
    int done = 0;
    c->setFromJsonInSteps(ids(10, 50), &owner, [&] { ++done; });
    QCoreApplication::processEvents();
    c.reset();
    QTest::qWait(50);
    QCOMPARE(done, 0);
}

TAVO_TEST_GUILESS_MAIN(TestSteppedList)
#include "tst_steppedlist.moc"
