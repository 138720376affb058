#pragma once

#include "model/entitybase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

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

    // setFromJson over several turns of the event loop: the new entries are made aside, a
    // turn taking about stepBudgetMs(), and then replace the list at once (beforeAllUpdated,
    // allUpdated), after which `done` runs. Until then the list stays as it was; the old
    // entries are deleted in later turns. Another such replacement, setFromJson, clearAll
    // or fromVariant takes its place: `done` then runs in a later turn of `owner`, whose
    // list did not land. cancelSteps(owner) drops the owner's replacement without `done`.
    void setFromJsonInSteps(const QJsonArray &array, QObject *owner, std::function<void()> done);
    void cancelSteps(QObject *owner);
    // The owner's replacement is on its way (its list is being read): objects read one by
    // one from now on are laid over it too.
    void expectReplacement(QObject *owner);
    // The entry with the object's id read anew (entityUpdated follows), or the object
    // appended when none has it. What is read so while a replacement is made in steps is
    // newer than the replacement's list: it is laid over that list when it comes in.
    void updateOrAppendFromJson(const QJsonObject &json);
    bool isReplacing() const { return bool(m_steps); }
    int stepBudgetMs() const { return m_stepBudgetMs; }
    // Tests: 0 makes one entry a turn.
    void setStepBudgetMs(int ms) { m_stepBudgetMs = ms; }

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
    struct Steps;
    void deleteEntries();
    // The entry reports its updates under `row` while it is listed there.
    void reportUpdatesAt(EntityBase *entity, int row);
    // Ends a replacement in steps that another takes the place of.
    void supersedeSteps();
    void runSteps(quint64 generation);
    void swapInSteps();
    // Objects read one by one while a replacement is made go into it too.
    void noteLater(const QJsonArray &objects);
    // Entries no longer listed go a few at a time, in later turns.
    void dispose(QVector<EntityBase *> entries);
    void disposeStep();

    int m_currentId = -1;
    QVector<EntityBase *> m_entities;
    QString m_cacheKey;
    Factory m_factory;
    std::unique_ptr<Steps> m_steps;
    quint64 m_stepsGeneration = 0;
    int m_stepBudgetMs = 12;
    QVector<EntityBase *> m_disposed;
    bool m_disposing = false;
};
