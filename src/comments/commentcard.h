#pragma once

#include "comments/commentitem.h"

#include <QFontMetrics>
#include <QRect>
#include <QStyleOptionViewItem>

class QPainter;

// What the row painter knows of a row when it draws the row's slice of the card.
struct RowPaintInfo
{
    bool firstRow = false;
    bool unread = false;
    CommentItem item;
    QRect content;
    bool starred = false;
    QPainter *painter = nullptr;
    QStyleOptionViewItem option;
};

struct CardSlice
{
    bool first = false; // row 1
    bool last = false;  // the last row
    bool top = false;   // row 0
    int radius = 0;
    QRect band;         // the row picture's band
    double ratio = 1.0; // the device pixel ratio of the painter's device
    QRect card;         // the card's slice (the content column)
    RowPaintInfo info;
    QRect bubble;
};

// The drawing routines of the comment rows: each row's slice of the white comment card
// with its soft shadow and unread and starred marks, and the comment's age with the read
// mark on the user's own comments.
namespace CommentCard {

const QColor unreadTint(0xe1, 0xed, 0xfd);
const QColor starredFill(0xfa, 0xfa, 0xd2);
const QColor starColour(0xc4, 0x45, 0x12);
constexpr int starGlyph = 0xE811;

// Draws on painter, whose pen and brush are white.
void drawCard(const CardSlice &slice, QPainter *painter);
// How many shadows were blurred so far (slices of a size drawn before, and tall middle
// slices of a width and look drawn before, blur none).
int shadowBlurs();
// Makes the shadow a slice drawn with a white pen needs (for a middle slice, those of
// tall middle slices of its width) ahead of its first paint.
void prepareShadow(const CardSlice &slice);
// Tests: false blurs every slice's shadow whole, as the shortcuts must match.
void setShadowShortcuts(bool on);
// Leaves the painter's state as it found it.
void drawHeaderTime(const QFontMetrics &metrics, const CommentItem &item, QPainter *painter,
                    const QRect &area);

} // namespace CommentCard
