#include "widgets/elidedlabel2.h"

#include <QPainter>
#include <QTextLayout>

ElidedLabel2::ElidedLabel2(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags) {}

void ElidedLabel2::paintEvent(QPaintEvent *event)
{
    if (!pixmap(Qt::ReturnByValue).isNull() || !m_elide) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineSpacing = metrics.lineSpacing();
    const QMargins margins = contentsMargins();
    const int x = margins.left();
    int y = margins.top();

    const QString content = text();
    QTextLayout layout(content, painter.font());
    layout.beginLayout();
    bool elided = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        if (height() < y + 2 * lineSpacing) {
            const QString rest = content.mid(line.textStart());
            const QString shownText = metrics.elidedText(rest, Qt::ElideRight, width());
            painter.drawText(QPoint(x, y + metrics.ascent()), shownText);
            elided = layout.createLine().isValid();
            break;
        }
        line.draw(&painter, QPoint(x, y));
        y += lineSpacing;
    }
    layout.endLayout();
    if (elided != m_lastElided) {
        m_lastElided = elided;
        emit textElided(elided);
    }
}
