#include "comments/commentlinkgeometry.h"

#include "comments/commentselection.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace CommentLinkGeometry {

namespace {

// The rectangles of the characters [start, end) of doc, one per line piece.
QList<QRectF> rangeRects(QTextDocument *doc, int start, int end)
{
    QList<QRectF> rects;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        QTextLayout *lines = block.layout();
        if (!lines)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int a = qMax(start, lineStart);
            const int b = qMin(end, lineEnd);
            if (a >= b)
                continue;
            qreal x1 = line.cursorToX(a - block.position());
            qreal x2 = line.cursorToX(b - block.position());
            if (x2 < x1)
                qSwap(x1, x2);
            // A wrapped line ends where its text ends, not after its trailing blank.
            if (!rightToLeft)
                x2 = qMin(x2, line.x() + line.naturalTextWidth());
            const QRectF rect(origin.x() + x1, origin.y() + line.y(), x2 - x1, line.height());
            if (rect.width() > 0 && rect.height() > 0)
                rects.append(rect);
        }
    }
    return rects;
}

} // namespace

void fillRects(CommentRowLinks *links, const QString &html, int width, const QFont &font)
{
    if (!links || links->isEmpty() || width <= 0)
        return;
    std::unique_ptr<QTextDocument> doc(CommentSelection::rowDocument(html, width, font));
    const int last = doc->characterCount() - 1;
    for (auto it = links->begin(); it != links->end(); ++it) {
        CommentLink &link = it.value();
        link.rects.clear();
        const int start = it.key();
        const int end = start + link.text.size();
        if (link.text.isEmpty() || start < 0 || end > last)
            continue;
        QTextCursor cursor(doc.get());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // Block and line separators read differently; the letters must match.
        QString shown = cursor.selectedText();
        QString wanted = link.text;
        for (QString *s : {&shown, &wanted}) {
            s->replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            s->replace(QChar::LineSeparator, QLatin1Char('\n'));
        }
        if (shown != wanted)
            continue;
        // ...and they are that link's letters.
        QTextCursor first(doc.get());
        first.setPosition(start + 1);
        if (first.charFormat().anchorHref() != link.url)
            continue;
        link.rects = rangeRects(doc.get(), start, end);
    }
}

} // namespace CommentLinkGeometry
