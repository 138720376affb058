#pragma once

#include "widgets/dropbase.h"

class QModelIndex;

// A picker of one value (status, assignee, change lock): a new choice is reported, and
// any choice closes it.
class DropCustom : public DropBase
{
    Q_OBJECT
public:
    explicit DropCustom(QWidget *parent = nullptr);

private slots:
    void selected(const QModelIndex &index);
};
