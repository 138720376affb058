#include "model/entitycollection.h"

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

EntityCollection::~EntityCollection()
{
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
    if (connectUpdates)
        connect(entity, &EntityBase::dataUpdated, this, [this, row] { emit entityUpdated(row); });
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
    const int n = m_entities.size();
    emit appendNewDataBegin(n, n + array.size() - 1);
    addEntitiesFromJson(array);
    emit appendNewDataEnd();
}

void EntityCollection::appendOneFromJson(const QJsonObject &json)
{
    if (json.isEmpty())
        return;
    const int n = m_entities.size();
    emit appendNewDataBegin(n, n);
    addEntity(n, json);
    emit appendNewDataEnd();
}

void EntityCollection::clearAll()
{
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
