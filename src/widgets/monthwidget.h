#pragma once

#include <QWidget>

class ClickableLabel;

// The date picker's month chooser: the twelve month names, three to a row.
class MonthWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MonthWidget(QWidget *parent = nullptr);

    // Month 1..12.
    ClickableLabel *monthLabel(int month) const;

signals:
    void clicked(int month);
};
