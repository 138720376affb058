#include "editors/attachdocumentobject.h"

#include "editors/inlineobjectformat.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

AttachDocumentObject::AttachDocumentObject(QAbstractScrollArea *input)
    : QObject(input), m_input(input)
{
}

QSizeF AttachDocumentObject::intrinsicSize(QTextDocument *, int posInDocument,
                                           const QTextFormat &format)
{
    const QPointer<QWidget> widget = InlineObjectFormat::objectWidget(format);
    if (!widget)
        return QSizeF(0, 0);
    m_positions.insert(widget.data(), posInDocument);
    const QSize hint = widget->sizeHint();
    return QSizeF(hint.width(), hint.height());
}

void AttachDocumentObject::drawObject(QPainter *, const QRectF &rect, QTextDocument *,
                                      int posInDocument, const QTextFormat &format)
{
    const QPointer<QWidget> widget = InlineObjectFormat::objectWidget(format);
    if (!widget)
        return;
    m_positions.insert(widget.data(), posInDocument);
    // The rectangle is in document coordinates; the chip lives on the input.
    const QPointF scroll(m_input->horizontalScrollBar()->value(),
                         m_input->verticalScrollBar()->value());
    const QPointF target = rect.topLeft() - scroll + QPointF(m_input->viewport()->pos());
    if (target != QPointF(widget->pos()))
        widget->move(qRound(target.x()), qRound(target.y()));
    if (widget->isHidden())
        widget->show();
}

bool AttachDocumentObject::isStoredPosition(int position) const
{
    for (auto it = m_positions.constBegin(); it != m_positions.constEnd(); ++it) {
        if (it.value() == position)
            return true;
    }
    return false;
}
