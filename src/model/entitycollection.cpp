#include "model/entitycollection.h"

#include "model/jsonread.h"
#include "model/laterturn.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace {
const QString kCurrentId = QStringLiteral("currentId");
const QString kList = QStringLiteral("list");
const QString kCacheKey = QStringLiteral("cacheKey");
} // namespace

EntityCollection::EntityCollection(Factory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
    Q_ASSERT(m_factory);
}

struct EntityCollection::Steps
{
    quint64 generation = 0;
    QJsonArray array;
    int next = 0;
    QVector<EntityBase *> made;
    QPointer<QObject> owner;
    std::function<void()> done;
    // Read one by one meanwhile, in order.
    QJsonArray later;
};

EntityCollection::~EntityCollection()
{
    if (m_steps)
        qDeleteAll(m_steps->made);
    qDeleteAll(m_disposed);
    deleteEntries();
}

void EntityCollection::deleteEntries()
{
    // Swapped out first so that nothing an entry does while it dies sees a half list.
    QVector<EntityBase *> entries;
    entries.swap(m_entities);
    for (EntityBase *e : qAsConst(entries))
        delete e;
}

void EntityCollection::clear()
{
    deleteEntries();
    m_cacheKey.clear();
}

EntityBase *EntityCollection::make() const
{
    return m_factory(nullptr);
}

void EntityCollection::append(EntityBase *entity, bool connectUpdates)
{
    const int row = m_entities.size();
    m_entities.append(entity);
    // An entry made aside, or one no longer listed, does not report under this row.
    if (connectUpdates)
        reportUpdatesAt(entity, row);
}

void EntityCollection::reportUpdatesAt(EntityBase *entity, int row)
{
    connect(entity, &EntityBase::dataUpdated, this, [this, row, entity] {
        if (m_entities.value(row) == entity)
            emit entityUpdated(row);
    });
}

void EntityCollection::addEntity(int index, const QJsonObject &json)
{
    Q_UNUSED(index) // always the row the entry lands on
    EntityBase *entity = make();
    entity->fromJson(json);
    append(entity, true);
}

void EntityCollection::addEntitiesFromJson(const QJsonArray &array)
{
    int row = m_entities.size();
    m_entities.reserve(row + array.size());
    for (const QJsonValue &element : array)
        addEntity(row++, element.toObject());
}

void EntityCollection::setFromJson(const QJsonArray &array)
{
    supersedeSteps();
    emit beforeAllUpdated();
    clear();
    if (!array.isEmpty())
        addEntitiesFromJson(array);
    emit allUpdated();
}

void EntityCollection::appendFromJson(const QJsonArray &array)
{
    if (array.isEmpty())
        return;
    noteLater(array);
    const int n = m_entities.size();
    emit appendNewDataBegin(n, n + array.size() - 1);
    addEntitiesFromJson(array);
    emit appendNewDataEnd();
}

void EntityCollection::appendOneFromJson(const QJsonObject &json)
{
    if (json.isEmpty())
        return;
    noteLater(QJsonArray{json});
    const int n = m_entities.size();
    emit appendNewDataBegin(n, n);
    addEntity(n, json);
    emit appendNewDataEnd();
}

void EntityCollection::clearAll()
{
    supersedeSteps();
    if (m_entities.isEmpty())
        return;
    emit beforeAllUpdated();
    clear();
    emit allUpdated();
}

int EntityCollection::indexOf(int id) const
{
    for (int row = m_entities.size() - 1; row >= 0; --row) {
        if (m_entities.at(row) && m_entities.at(row)->id() == id)
            return row;
    }
    return -1;
}

int EntityCollection::idAt(int row) const
{
    const EntityBase *e = at(row);
    return e ? e->id() : -1;
}

EntityBase *EntityCollection::at(int row) const
{
    if (row < 0 || row >= m_entities.size())
        return nullptr;
    return m_entities.at(row);
}

EntityBase *EntityCollection::entityById(int id) const
{
    return at(indexOf(id));
}

QVariant EntityCollection::toVariant() const
{
    QVariantList list;
    for (const EntityBase *e : m_entities) {
        if (e && e->id() != -1)
            list.append(e->toVariantMap());
    }
    QVariantMap map;
    map.insert(kCurrentId, m_currentId);
    map.insert(kList, list);
    map.insert(kCacheKey, m_cacheKey);
    return map;
}

void EntityCollection::fromVariant(const QVariant &value)
{
    if (!value.isValid())
        return;
    supersedeSteps();
    emit beforeAllUpdated();
    clear();
    const QVariantMap map = value.toMap();
    const QVariantList list = map.value(kList).toList();
    for (const QVariant &element : list) {
        EntityBase *entity = make();
        entity->fromVariantMap(element);
        append(entity, true);
    }
    m_currentId = map.contains(kCurrentId) ? map.value(kCurrentId).toInt() : -1;
    m_cacheKey = map.value(kCacheKey).toString();
    emit allUpdated();
}

void EntityCollection::setFromJsonInSteps(const QJsonArray &array, QObject *owner,
                                          std::function<void()> done)
{
    // What was read one by one since the owner's list was on its way.
    QJsonArray later;
    if (m_steps && m_steps->owner == owner && !m_steps->done)
        later = m_steps->later;
    supersedeSteps();
    m_steps = std::make_unique<Steps>();
    m_steps->generation = ++m_stepsGeneration;
    m_steps->later = later;
    m_steps->array = array;
    m_steps->made.reserve(array.size());
    m_steps->owner = owner;
    m_steps->done = std::move(done);
    runSteps(m_steps->generation);
}

void EntityCollection::expectReplacement(QObject *owner)
{
    supersedeSteps();
    m_steps = std::make_unique<Steps>();
    m_steps->generation = ++m_stepsGeneration;
    m_steps->owner = owner;
}

void EntityCollection::cancelSteps(QObject *owner)
{
    if (!m_steps || m_steps->owner != owner)
        return;
    std::unique_ptr<Steps> steps = std::move(m_steps);
    dispose(steps->made);
}

void EntityCollection::supersedeSteps()
{
    if (!m_steps)
        return;
    std::unique_ptr<Steps> steps = std::move(m_steps);
    dispose(steps->made);
    // Its owner hears of it after this replacement, not from inside it.
    if (steps->owner && steps->done)
        QTimer::singleShot(0, steps->owner, std::move(steps->done));
}

void EntityCollection::runSteps(quint64 generation)
{
    Steps *steps = m_steps.get();
    if (!steps || steps->generation != generation)
        return;
    QElapsedTimer turn;
    turn.start();
    const int count = steps->array.size();
    while (steps->next < count) {
        EntityBase *entity = make();
        entity->fromJson(steps->array.at(steps->next).toObject());
        const int row = steps->made.size();
        steps->made.append(entity);
        reportUpdatesAt(entity, row);
        ++steps->next;
        if (turn.elapsed() >= m_stepBudgetMs)
            break;
    }
    // The list is replaced in a turn of its own: its listeners have work of their own.
    runInLaterTurn(this, [this, generation] {
        if (!m_steps || m_steps->generation != generation)
            return;
        if (m_steps->next < m_steps->array.size())
            runSteps(generation);
        else
            swapInSteps();
    });
}

void EntityCollection::noteLater(const QJsonArray &objects)
{
    if (!m_steps)
        return;
    for (const QJsonValue &object : objects)
        m_steps->later.append(object);
}

void EntityCollection::updateOrAppendFromJson(const QJsonObject &json)
{
    if (json.isEmpty())
        return;
    const int row = indexOf(JsonRead::intAt(json, QLatin1String("id"), 0));
    if (row < 0) {
        appendOneFromJson(json);
        return;
    }
    noteLater(QJsonArray{json});
    EntityBase *held = m_entities.at(row);
    held->fromJson(json);
    emit held->dataUpdated();
}

void EntityCollection::swapInSteps()
{
    std::unique_ptr<Steps> steps = std::move(m_steps);
    // What was read one by one meanwhile is newer than the list.
    for (const QJsonValue &value : qAsConst(steps->later)) {
        const QJsonObject json = value.toObject();
        EntityBase *entity = make();
        entity->fromJson(json);
        int row = steps->made.size() - 1;
        while (row >= 0 && (!steps->made.at(row) || steps->made.at(row)->id() != entity->id()))
            --row;
        if (row >= 0) {
            delete entity;
            steps->made.at(row)->fromJson(json);
            continue;
        }
        row = steps->made.size();
        steps->made.append(entity);
        reportUpdatesAt(entity, row);
    }
    emit beforeAllUpdated();
    QVector<EntityBase *> old;
    old.swap(m_entities);
    m_cacheKey.clear();
    m_entities = steps->made;
    steps->made.clear();
    dispose(old);
    emit allUpdated();
    if (steps->done)
        steps->done();
}

void EntityCollection::dispose(QVector<EntityBase *> entries)
{
    for (EntityBase *e : qAsConst(entries)) {
        if (e)
            e->disconnect(this);
    }
    m_disposed += entries;
    if (m_disposing || m_disposed.isEmpty())
        return;
    m_disposing = true;
    QTimer::singleShot(0, this, &EntityCollection::disposeStep);
}

void EntityCollection::disposeStep()
{
    QElapsedTimer turn;
    turn.start();
    while (!m_disposed.isEmpty()) {
        delete m_disposed.takeLast();
        if (turn.elapsed() >= qMax(1, m_stepBudgetMs) && !m_disposed.isEmpty()) {
            QTimer::singleShot(0, this, &EntityCollection::disposeStep);
            return;
        }
    }
    m_disposing = false;
}
