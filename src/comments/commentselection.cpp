#include "comments/commentselection.h"

#include "comments/safetextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextOption>

#include <memory>

namespace CommentSelection {

namespace {
const QColor selectionBackground(0xf0, 0xf0, 0xf0);

void clearRows(Texts *record, int from, int to)
{
    for (int i = qMax(0, from); i < qMin(to, record->texts.size()); ++i)
        record->texts[i] = QString();
}
} // namespace

bool hasLongRun(const QString &html)
{
    int run = 0;
    for (const QChar c : html) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > longRun)
            return true;
    }
    return false;
}

QTextDocument *rowDocument(const QString &html, int width, const QFont &font, QObject *parent)
{
    auto *document = new SafeTextDocument(parent);
    document->setPageSize(QSizeF(width, -1));
    QTextOption option(Qt::AlignLeft);
    // Looking for a word boundary in a very long word takes time that grows with the
    // square of its length (a minute for 1 MiB); such a word breaks anywhere anyway.
    option.setWrapMode(hasLongRun(html) ? QTextOption::WrapAnywhere
                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setDefaultFont(font);
    document->setDocumentMargin(0.1);
    document->setTextWidth(width);
    document->setHtml(html);
    return document;
}

QTextDocument *collect(const QRect &t, const QString &html, const QFont &font, int row,
                       const QPoint &start, const QPoint &end, int scroll, Texts *record)
{
    if (!record || row < 0)
        return nullptr;
    std::unique_ptr<QTextDocument> document(rowDocument(html, t.width(), font));
    const QPoint shift(t.left(), t.top() + scroll);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const int a = layout->hitTest(start - shift, Qt::FuzzyHit);
    const int b = layout->hitTest(end - shift, Qt::FuzzyHit);
    while (record->texts.size() <= row)
        record->texts.append(QString());
    if (a == b || a < 0 || b < 0) {
        record->texts[row] = QString();
        return nullptr;
    }

    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    QTextCharFormat hidden;
    hidden.setBackground(Qt::transparent);
    hidden.setForeground(Qt::transparent);
    hidden.setUnderlineColor(Qt::transparent);
    all.mergeCharFormat(hidden);

    QTextCursor cursor(document.get());
    cursor.setPosition(qMin(a, b));
    if (!cursor.atStart())
        clearRows(record, 0, row);
    cursor.movePosition(QTextCursor::StartOfWord);
    cursor.setPosition(qMax(a, b), QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    if (!cursor.atEnd())
        clearRows(record, row, record->texts.size());
    record->collected = true;
    record->texts[row] = cursor.selection().toPlainText() + QLatin1Char('\n');
    QTextCharFormat selected;
    selected.setBackground(selectionBackground);
    selected.setForeground(Qt::transparent);
    selected.setUnderlineColor(Qt::transparent);
    cursor.mergeCharFormat(selected);
    return document.release();
}

void paintSelection(QPainter *painter, const QRect &t, const QString &html, int row,
                    const QPoint &start, const QPoint &end, int scroll, Texts *record)
{
    if (!painter || !record || row < 0 || !painter->isActive())
        return;
    std::unique_ptr<QTextDocument> document(
        collect(t, html, painter->font(), row, start, end, scroll, record));
    if (!document)
        return;
    painter->save();
    painter->translate(t.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    document->drawContents(painter);
    painter->restore();
}

} // namespace CommentSelection
