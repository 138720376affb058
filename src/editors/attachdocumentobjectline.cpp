#include "editors/attachdocumentobjectline.h"

#include "app/uimetrics.h"

#include <QPainter>
#include <QTextDocument>

QSizeF AttachDocumentObjectLine::intrinsicSize(QTextDocument *doc, int, const QTextFormat &)
{
    const float width = float(qMax<qreal>(0, doc->textWidth()));
    return QSizeF(width, float(2 * baseFontPixelSize));
}

void AttachDocumentObjectLine::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *,
                                          int, const QTextFormat &)
{
    painter->save();
    painter->setPen(QPen(QColor(Qt::lightGray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int left = int(rect.left());
    const int right = int(rect.left() + rect.width());
    const int y = int(rect.top() + rect.height() / 2);
    painter->drawLine(left, y, right, y);
    painter->restore();
}
