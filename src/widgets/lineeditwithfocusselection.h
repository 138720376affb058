#pragma once

#include <QLineEdit>

// A read-only link field that keeps its whole text selected on focus and on every click.
class LineEditWithFocusSelection : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditWithFocusSelection(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
