#pragma once

#include <QListView>

// The list of a property picker: a pointing hand over every row but the chosen one.
class CustomQListView : public QListView
{
    Q_OBJECT
public:
    explicit CustomQListView(QWidget *parent = nullptr) : QListView(parent) {}

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
