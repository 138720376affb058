#pragma once

#include "model/entitycollection.h"

// A collection whose first entry, after every clearing, is the "all" entry: a
// factory-made entity that is never filled and keeps the id -1.
class EntityCollectionWithAll : public EntityCollection
{
    Q_OBJECT
public:
    explicit EntityCollectionWithAll(Factory factory, QObject *parent = nullptr);

    void clear() override;
    void appendAllEntry();
};
