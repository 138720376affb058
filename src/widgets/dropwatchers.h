#pragma once

#include "widgets/dropbase.h"

#include <QList>

class QModelIndex;

// The watchers picker: each press on a user row asks to toggle that user and waits for
// the answer (setExcludedUsers) before it takes the next one. It stays open.
class DropWatchers : public DropBase
{
    Q_OBJECT
public:
    explicit DropWatchers(QWidget *parent = nullptr);

    void setExcludedUsers(const QList<int> &ids);
    bool isToggled() const { return m_toggled; }

protected:
    void hideEvent(QHideEvent *event) override;

private slots:
    void selected(const QModelIndex &index);

private:
    bool m_toggled = false;
};
