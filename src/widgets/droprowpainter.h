#pragma once

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QPixmap>

class QPainter;
class QStyleOptionViewItem;

// The row painting that the popup lists' delegates share: a background, an icon at the
// left, then the display text elided to what is left of the row.
namespace DropRowPainter {

struct Look
{
    QColor plain;       // background of a plain row; invalid for none
    QColor highlighted; // background of a selected or hovered row
    QColor text;        // invalid: the painter's pen
    bool roundIcon;     // a circle of metric 32 at metric 15, or the picture as it is
    int textRightInset; // space between the text and the row's right edge
};

// The decoration as a pixmap: taken as it is, else converted, else null.
QPixmap decoration(const QModelIndex &index);
// The index's font, or a default font.
QFont font(const QModelIndex &index);
void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
           const Look &look);

} // namespace DropRowPainter
