#include "widgets/elidedlabel.h"

#include "app/texthelpers.h"

ElidedLabel::ElidedLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setTextFormat(Qt::PlainText);
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_fullText(text)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString &text)
{
    m_fullText = text;
    showElided();
}

void ElidedLabel::clear()
{
    m_fullText.clear();
    QLabel::clear();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showElided();
}

void ElidedLabel::showElided()
{
    const QMargins margins = contentsMargins();
    const int available = width() - margins.left() - margins.right();
    QLabel::setText(elideText(m_fullText, available, fontMetrics()));
}
