#include "widgets/innershadowwidget.h"

#include "app/uimetrics.h"
#include "widgets/cacheddropshadoweffect.h"

#include <QFrame>

InnerShadowWidget::InnerShadowWidget(QWidget *parent) : QWidget(parent) {}

// The frame lies just outside the edge, so only its shadow falls into the widget.
QFrame *InnerShadowWidget::makeFrame(bool vertical)
{
    auto *frame = new QFrame(this);
    const int thickness = uiMetric(5);
    if (vertical) {
        frame->setFixedWidth(thickness);
        frame->setFixedHeight(height());
        frame->setFrameShape(QFrame::VLine);
        frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        frame->setFixedHeight(thickness);
        frame->setFixedWidth(width());
        frame->setFrameShape(QFrame::HLine);
        frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    frame->setLineWidth(thickness);
    // Kept: the lists inside repaint the frames at every scroll step.
    auto *effect = new CachedDropShadowEffect(this);
    effect->setOffset(0, 0);
    effect->setColor(QColor(0, 0, 0, 80));
    effect->setBlurRadius(uiMetric(7));
    frame->setGraphicsEffect(effect);
    const int outside = -(uiMetric(2) + thickness - 1);
    frame->move(vertical ? outside : 0, vertical ? 0 : outside);
    return frame;
}

void InnerShadowWidget::createShadowFrames()
{
    if (!m_leftFrame)
        m_leftFrame = makeFrame(true);
    if (!m_topFrame)
        m_topFrame = makeFrame(false);
}

void InnerShadowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_leftFrame)
        m_leftFrame->setFixedHeight(height());
    if (m_topFrame)
        m_topFrame->setFixedWidth(width());
}
