#pragma once

#include <QWidget>

// A half-transparent black layer over its parent that keeps the parent's size.
class WidgetOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetOverlay(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
