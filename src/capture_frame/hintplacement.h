#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the capture overlay puts the hint of a menu's button. Widget-free.
namespace hintplacement {

struct Request
{
    QRect menu;            // the menu the hint names a button of
    QSize hint;            // the hint's size
    QPoint usual;          // its usual top-left: by the selection's bottom, off the menu
    QList<QRect> screens;  // where it may lie, each the part of a screen in the overlay
    QList<QRect> controls; // what it must not cover: the shown corner controls
    int gap = 0;           // between the hint and the menu
};

// The top-left of the first free spot among: the usual one, under the menu, above it,
// right of it and left of it. A spot is free when it lies wholly on one screen and covers
// neither the menu nor a control; one that reaches past a screen's side is first moved
// in. With no free spot, the first one on a screen; with none on a screen, the usual one.
QPoint place(const Request &r);

} // namespace hintplacement
