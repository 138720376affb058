#pragma once

#include <QWidget>

// A plain widget that paints its style-sheet background, border and radius.
class StyledWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
