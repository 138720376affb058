#pragma once

#include <QObject>

class QWidget;

// Gives the mouse wheel of combo boxes and spin boxes only to the one that has the
// keyboard focus: over any other the wheel goes on to the page it stands in, so
// scrolling a page past them changes nothing.
class WheelFocusGuard : public QObject
{
    Q_OBJECT
public:
    // Guards every combo box and spin box inside `page`; the guard is a child of it.
    static void guardChildren(QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelFocusGuard(QObject *parent) : QObject(parent) {}
};
