#pragma once

#include "widgets/customqlistview.h"

// The watchers list: a press toggles the row under the pointer at once; neither press
// nor release moves the selection or the current row.
class WatchersQListView : public CustomQListView
{
    Q_OBJECT
public:
    explicit WatchersQListView(QWidget *parent = nullptr) : CustomQListView(parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
