#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QTextDocument;

// The words selected across the rows of the comment list: each painted row shows its
// part inverted and records its text for copying.
namespace CommentSelection {

// The selected text of each row ("" or null where nothing is selected).
struct Texts
{
    QStringList texts;
    bool collected = false;
};

// Characters without a blank beyond which a row is wrapped anywhere.
constexpr int longRun = 2000;
// Whether the HTML holds more than longRun characters in a row without a blank.
bool hasLongRun(const QString &html);

// The row document of width w: the row's HTML laid out as the list paints it.
QTextDocument *rowDocument(const QString &html, int width, const QFont &font,
                           QObject *parent = nullptr);

// Records the selected part of a row into record and returns the document prepared
// for drawing (selected words formatted), or null when the row has no selected part.
// t: the row's text rectangle in viewport coordinates; start and end: the selection's
// ends in list coordinates (viewport y plus scroll); scroll: the vertical scroll value.
QTextDocument *collect(const QRect &t, const QString &html, const QFont &font, int row,
                       const QPoint &start, const QPoint &end, int scroll, Texts *record);

// Collects the row and draws its selected words inverted over what is painted there.
void paintSelection(QPainter *painter, const QRect &t, const QString &html, int row,
                    const QPoint &start, const QPoint &end, int scroll, Texts *record);

} // namespace CommentSelection
