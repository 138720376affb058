#pragma once

#include "model/entitybase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

// An owning list of entities made by one factory. Whole replacements come
// between beforeAllUpdated and allUpdated, appends between appendNewDataBegin
// and appendNewDataEnd, and an entry's own change as entityUpdated(row).
class EntityCollection : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<EntityBase *(QObject *parent)>;

    explicit EntityCollection(Factory factory, QObject *parent = nullptr);
    ~EntityCollection() override;

    // Deletes every entry and empties the cache key; the current id stays. No signal.
    virtual void clear();
    virtual void addEntity(int index, const QJsonObject &json);
    void addEntitiesFromJson(const QJsonArray &array);

    void setFromJson(const QJsonArray &array);
    void appendFromJson(const QJsonArray &array);
    void appendOneFromJson(const QJsonObject &json);
    void clearAll();

    // The last row holding `id`, or -1.
    int indexOf(int id) const;
    int idAt(int row) const;
    EntityBase *at(int row) const;
    EntityBase *entityById(int id) const;
    int count() const { return m_entities.size(); }

    int currentId() const { return m_currentId; }
    void setCurrentId(int id) { m_currentId = id; }
    EntityBase *current() const { return entityById(m_currentId); }

    QString cacheKey() const { return m_cacheKey; }
    void setCacheKey(const QString &key) { m_cacheKey = key; }

    QVector<EntityBase *> &entities() { return m_entities; }
    const QVector<EntityBase *> &entities() const { return m_entities; }

    // {"cacheKey", "currentId", "list"}; entries without an id are left out.
    QVariant toVariant() const;
    void fromVariant(const QVariant &value);

signals:
    void beforeAllUpdated();
    void allUpdated();
    void appendNewDataBegin(int begin, int end);
    void appendNewDataEnd();
    void entityUpdated(int row);

protected:
    EntityBase *make() const;
    void append(EntityBase *entity, bool connectUpdates);

private:
    void deleteEntries();

    int m_currentId = -1;
    QVector<EntityBase *> m_entities;
    QString m_cacheKey;
    Factory m_factory;
};
