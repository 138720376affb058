#pragma once

#include "widgets/dropbase.h"

class QModelIndex;

// The priority picker: rows right-aligned on a shadowed list; Alt+1 ... Alt+8 choose too.
class DropProperty : public DropBase
{
    Q_OBJECT
public:
    explicit DropProperty(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void selected(const QModelIndex &index);

private:
    bool handleKey(QKeyEvent *event);
};
