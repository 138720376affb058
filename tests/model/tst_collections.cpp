#include "fakeimagesource.h"

#include "app/variantpacking.h"
#include "model/company.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>
#include "testmain.h"

namespace {

EntityBase *makeTicket(QObject *parent)
{
    return new Ticket(parent);
}
EntityBase *makeProject(QObject *parent)
{
    return new Project(parent);
}

QJsonArray ids(std::initializer_list<int> list)
{
    QJsonArray a;
    for (int id : list)
        a.append(QJsonObject{{"id", id}, {"name", QString("n%1").arg(id)}});
    return a;
}

// Every signal of a collection, in order, as text.
class SignalLog
{
public:
    explicit SignalLog(EntityCollection *c)
    {
        QObject::connect(c, &EntityCollection::beforeAllUpdated, [this] { lines << "before"; });
        QObject::connect(c, &EntityCollection::allUpdated, [this] { lines << "all"; });
        QObject::connect(c, &EntityCollection::appendNewDataBegin,
                         [this](int b, int e) { lines << QString("begin %1 %2").arg(b).arg(e); });
        QObject::connect(c, &EntityCollection::appendNewDataEnd, [this] { lines << "end"; });
        QObject::connect(c, &EntityCollection::entityUpdated,
                         [this](int row) { lines << QString("row %1").arg(row); });
    }
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList lines;
};

// A list model that follows a collection the way the program's list models do.
class FollowingModel : public QAbstractListModel
{
public:
    explicit FollowingModel(EntityCollection *c) : m_c(c)
    {
        connect(c, &EntityCollection::beforeAllUpdated, this, [this] { beginResetModel(); });
        connect(c, &EntityCollection::allUpdated, this, [this] { endResetModel(); });
        connect(c, &EntityCollection::appendNewDataBegin, this,
                [this](int b, int e) { beginInsertRows(QModelIndex(), b, e); });
        connect(c, &EntityCollection::appendNewDataEnd, this, [this] { endInsertRows(); });
        connect(c, &EntityCollection::entityUpdated, this,
                [this](int row) { emit dataChanged(index(row), index(row)); });
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_c->count();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        return m_c->idAt(index.row());
    }

private:
    EntityCollection *m_c;
};

} // namespace

class TestCollections : public QObject
{
    Q_OBJECT
private slots:
    void setFromJsonReplaces();
    void setFromJsonWithAll();
    void appendSignals();
    void clearAllSignals();
    void updatesCarryTheRow();
    void nonObjectElementStillMakesEntry();
    void lookups();
    void currentAfterReload();
    void storedForm();
    void storedFormEdges();
    void storedFormSurvivesPacking();
    void clearingDeletesEntries();
    void modelFollows();
    void pictureLoading();
    void pictureArrivesAfterEntityIsGone();
};

void TestCollections::setFromJsonReplaces()
{
    EntityCollection c(makeTicket);
    SignalLog log(&c);
    c.setCurrentId(7);
    c.setCacheKey("company 3");
    c.setFromJson(ids({1, 2, 3}));
    QCOMPARE(log.take(), QStringList({"before", "all"}));
    QCOMPARE(c.count(), 3);
    QCOMPARE(c.idAt(2), 3);
    QCOMPARE(c.currentId(), 7);
    QVERIFY(c.cacheKey().isEmpty());

    c.setFromJson(QJsonArray());
    QCOMPARE(log.take(), QStringList({"before", "all"}));
    QCOMPARE(c.count(), 0);
}

void TestCollections::setFromJsonWithAll()
{
    EntityCollectionWithAll c(makeProject);
    QCOMPARE(c.count(), 0); // the first clearing adds the all entry
    SignalLog log(&c);
    c.setFromJson(QJsonArray());
    QCOMPARE(log.take(), QStringList({"before", "all"}));
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.idAt(0), -1);

    c.setFromJson(ids({4, 5, 6}));
    QCOMPARE(c.count(), 4);
    QCOMPARE(c.idAt(0), -1);
    QCOMPARE(c.idAt(1), 4);
    QCOMPARE(c.idAt(3), 6);
}

void TestCollections::appendSignals()
{
    EntityCollection c(makeTicket);
    c.setFromJson(ids({1, 2, 3, 4, 5}));
    SignalLog log(&c);

    c.appendFromJson(ids({6, 7}));
    QCOMPARE(log.take(), QStringList({"begin 5 6", "end"}));
    QCOMPARE(c.count(), 7);
    QCOMPARE(c.idAt(6), 7);

    c.appendFromJson(QJsonArray());
    QVERIFY(log.take().isEmpty());

    c.appendOneFromJson(QJsonObject{{"id", 8}});
    QCOMPARE(log.take(), QStringList({"begin 7 7", "end"}));
    QCOMPARE(c.idAt(7), 8);

    c.appendOneFromJson(QJsonObject());
    QVERIFY(log.take().isEmpty());
    QCOMPARE(c.count(), 8);
}

void TestCollections::clearAllSignals()
{
    EntityCollection plain(makeTicket);
    SignalLog plainLog(&plain);
    plain.clearAll();
    QVERIFY(plainLog.take().isEmpty());
    plain.setFromJson(ids({1}));
    plainLog.take();
    plain.clearAll();
    QCOMPARE(plainLog.take(), QStringList({"before", "all"}));
    QCOMPARE(plain.count(), 0);

    EntityCollectionWithAll withAll(makeProject);
    SignalLog log(&withAll);
    withAll.clearAll();
    QVERIFY(log.take().isEmpty());
    QCOMPARE(withAll.count(), 0);
    withAll.setFromJson(ids({1, 2}));
    log.take();
    withAll.clearAll();
    QCOMPARE(log.take(), QStringList({"before", "all"}));
    QCOMPARE(withAll.count(), 1);
    QCOMPARE(withAll.idAt(0), -1);
}

void TestCollections::updatesCarryTheRow()
{
    EntityCollectionWithAll c(makeTicket);
    c.setFromJson(ids({10, 20, 30}));
    SignalLog log(&c);
    qobject_cast<Ticket *>(c.at(3))->setSpentTime(5);
    QCOMPARE(log.take(), QStringList({"row 3"}));
    // The all entry is not connected.
    emit c.at(0)->dataUpdated();
    QVERIFY(log.take().isEmpty());

    c.appendOneFromJson(QJsonObject{{"id", 40}});
    log.take();
    qobject_cast<Ticket *>(c.at(4))->setUnreadEvents(1);
    QCOMPARE(log.take(), QStringList({"row 4"}));

    // Restored entries are connected at their own rows too.
    Ticket a, b;
    a.fromJson(QJsonObject{{"id", 1}});
    b.fromJson(QJsonObject{{"id", 2}});
    c.fromVariant(QVariantMap{{"list", QVariantList{a.toVariantMap(), b.toVariantMap()}}});
    QCOMPARE(c.count(), 3);
    log.take();
    qobject_cast<Ticket *>(c.at(2))->setSpentTime(1);
    QCOMPARE(log.take(), QStringList({"row 2"}));
}

void TestCollections::nonObjectElementStillMakesEntry()
{
    EntityCollection c(makeTicket);
    c.setFromJson(QJsonArray{QJsonObject{{"id", 1}}, 42, "text", QJsonValue::Null});
    QCOMPARE(c.count(), 4);
    auto *t = qobject_cast<Ticket *>(c.at(1));
    QVERIFY(t);
    QCOMPARE(t->id(), -1);
    QCOMPARE(t->number(), 0); // the JSON default, not the constructor's -1
}

void TestCollections::lookups()
{
    EntityCollection c(makeTicket);
    c.setFromJson(ids({7, 3, 7}));
    QCOMPARE(c.indexOf(7), 2);
    QCOMPARE(c.indexOf(3), 1);
    QCOMPARE(c.indexOf(9), -1);
    QCOMPARE(c.idAt(-1), -1);
    QCOMPARE(c.idAt(3), -1);
    QVERIFY(!c.at(3));
    QCOMPARE(c.entityById(7), c.at(2));
    QVERIFY(!c.entityById(9));
}

void TestCollections::currentAfterReload()
{
    EntityCollection c(makeTicket);
    c.setFromJson(ids({12, 13}));
    c.setCurrentId(12);
    QCOMPARE(c.current(), c.at(0));
    c.setFromJson(ids({13}));
    QCOMPARE(c.currentId(), 12);
    QVERIFY(!c.current());

    EntityCollectionWithAll all(makeProject);
    all.setFromJson(ids({1}));
    QCOMPARE(all.current(), all.at(0)); // current id -1: the all entry
}

void TestCollections::storedForm()
{
    EntityCollectionWithAll c(makeProject);
    c.setFromJson(ids({4, 5}));
    c.appendOneFromJson(QJsonObject{{"name", "no id"}});
    c.setCurrentId(5);
    c.setCacheKey("3");
    const QVariantMap form = c.toVariant().toMap();
    QCOMPARE(form.keys(), QStringList({"cacheKey", "currentId", "list"}));
    QCOMPARE(form.value("currentId"), QVariant(5));
    QCOMPARE(form.value("cacheKey"), QVariant("3"));
    const QVariantList list = form.value("list").toList();
    QCOMPARE(list.size(), 2); // neither the all entry nor the entry without id
    QCOMPARE(list.at(1).toMap().value("id"), QVariant(5));

    EntityCollectionWithAll back(makeProject);
    SignalLog log(&back);
    back.fromVariant(form);
    QCOMPARE(log.take(), QStringList({"before", "all"}));
    QCOMPARE(back.count(), 3);
    QCOMPARE(back.idAt(0), -1);
    QCOMPARE(back.idAt(2), 5);
    QCOMPARE(qobject_cast<Project *>(back.at(2))->name(), QString("n5"));
    QCOMPARE(back.currentId(), 5);
    QCOMPARE(back.cacheKey(), QString("3"));
}

void TestCollections::storedFormEdges()
{
    EntityCollection c(makeTicket);
    c.setFromJson(ids({1, 2}));
    c.setCurrentId(2);
    c.setCacheKey("k");
    SignalLog log(&c);

    c.fromVariant(QVariant());
    QVERIFY(log.take().isEmpty());
    QCOMPARE(c.count(), 2);
    QCOMPARE(c.currentId(), 2);
    QCOMPARE(c.cacheKey(), QString("k"));

    c.fromVariant(QVariantMap{{"currentId", "letters"}});
    QCOMPARE(c.currentId(), 0);
    QCOMPARE(c.count(), 0);

    c.setCurrentId(2);
    c.fromVariant(QVariantMap{{"cacheKey", "x"}});
    QCOMPARE(c.currentId(), -1);
    QCOMPARE(c.cacheKey(), QString("x"));

    // Not a map: read as an empty one.
    c.setFromJson(ids({1}));
    c.fromVariant(QVariant(17));
    QCOMPARE(c.count(), 0);
    QCOMPARE(c.currentId(), -1);
    QVERIFY(c.cacheKey().isEmpty());
}

void TestCollections::storedFormSurvivesPacking()
{
    EntityCollection c(makeTicket);
    c.setFromJson(QJsonDocument::fromJson(R"([
        {"id": 1, "name": "first", "number": 11, "dta_create": "2024-03-05 17:20:00",
         "percent_done": 12.5, "thumb": {"url": "", "sizes": {"w": 3, "h": 4}}},
        {"id": 2, "name": "second", "is_bug": true, "dta_due_on": "2024-04-01",
         "is_block_due_on": true, "watchersExclude": [{"id_user": 5}]}])")
                      .array());
    c.setCurrentId(2);
    c.setCacheKey("company 1");
    const QVariant packed = packVariant(c.toVariant(), 4242);
    EntityCollection back(makeTicket);
    back.fromVariant(unpackVariant(packed, 4242));
    QCOMPARE(back.count(), 2);
    QCOMPARE(comparableForm(back.toVariant()), comparableForm(c.toVariant()));
    auto *t = qobject_cast<Ticket *>(back.at(1));
    QCOMPARE(t->dtaDueOn(), QString("2024-04-01"));
    QVERIFY(t->isBlockDueOn());
    QCOMPARE(t->watchersExclude(), QList<int>({5}));
    QCOMPARE(qobject_cast<Ticket *>(back.at(0))->thumbSize(), QSize(3, 4));
}

void TestCollections::clearingDeletesEntries()
{
    QPointer<EntityBase> first;
    {
        auto *c = new EntityCollection(makeTicket);
        c->setFromJson(ids({1}));
        first = c->at(0);
        QVERIFY(first);
        QVERIFY(!first->parent());
        c->setFromJson(ids({2}));
        QVERIFY(!first);
        first = c->at(0);
        delete c;
    }
    QVERIFY(!first);
}

void TestCollections::modelFollows()
{
    EntityCollectionWithAll c(makeTicket);
    FollowingModel model(&c);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    c.setFromJson(ids({1, 2, 3}));
    QCOMPARE(model.rowCount(), 4);
    c.appendFromJson(ids({4, 5}));
    c.appendOneFromJson(QJsonObject{{"id", 6}});
    QCOMPARE(model.rowCount(), 7);
    QCOMPARE(model.data(model.index(6), Qt::DisplayRole), QVariant(6));
    qobject_cast<Ticket *>(c.at(2))->setSpentTime(60);
    c.fromVariant(c.toVariant());
    QCOMPARE(model.rowCount(), 7);
    c.clearAll();
    QCOMPARE(model.rowCount(), 1);
    c.setFromJson(QJsonArray());
    QCOMPARE(model.rowCount(), 1);
}

void TestCollections::pictureLoading()
{
    FakeImageSource source;
    Ticket t;
    QSignalSpy updated(&t, &EntityBase::dataUpdated);

    // An empty address nulls the picture and tells at once.
    t.fromJson(QJsonObject{{"id", 1}});
    QCOMPARE(updated.count(), 1);
    QVERIFY(t.thumb().isNull());
    QVERIFY(source.requested.isEmpty());

    // A cached picture is taken without a signal.
    source.cache.insert("https://pics/a", solidPixmap(Qt::red));
    t.fromJson(QJsonObject{{"id", 1}, {"thumb", QJsonObject{{"url", "https://pics/a"}}}});
    QCOMPARE(updated.count(), 1);
    QCOMPARE(t.thumb().toImage(), solidPixmap(Qt::red).toImage());

    // Otherwise null until the download arrives, then one signal.
    t.fromJson(QJsonObject{{"id", 1}, {"thumb", QJsonObject{{"url", "https://pics/b"}}}});
    QVERIFY(t.thumb().isNull());
    QCOMPARE(updated.count(), 1);
    source.deliver("https://pics/b", solidPixmap(Qt::blue));
    QCOMPARE(updated.count(), 2);
    QCOMPARE(t.thumb().toImage(), solidPixmap(Qt::blue).toImage());
}

void TestCollections::pictureArrivesAfterEntityIsGone()
{
    FakeImageSource source;
    EntityCollection c(makeTicket);
    c.setFromJson(
        QJsonArray{QJsonObject{{"id", 1}, {"thumb", QJsonObject{{"url", "https://pics/slow"}}}}});
    SignalLog log(&c);
    c.setFromJson(ids({2})); // the waiting entry is deleted
    log.take();
    // Even a cache that calls back for a gone context must not reach the entity.
    source.deliver("https://pics/slow", solidPixmap(Qt::green), false);
    QVERIFY(log.take().isEmpty());
    QVERIFY(qobject_cast<Ticket *>(c.at(0))->thumb().isNull());
}

TAVO_TEST_MAIN(TestCollections)
#include "tst_collections.moc"
