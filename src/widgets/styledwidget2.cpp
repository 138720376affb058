#include "widgets/styledwidget2.h"

StyledWidget2::StyledWidget2(QWidget *parent) : QWidget(parent)
{
    m_shownTimer.setSingleShot(true);
    m_shownTimer.setTimerType(Qt::CoarseTimer);
    m_shownTimer.setInterval(2000);
    connect(&m_shownTimer, &QTimer::timeout, this, &StyledWidget2::resetHidden);
}

void StyledWidget2::resetHidden()
{
    m_recentlyHidden = false;
    update();
}

void StyledWidget2::paintEvent(QPaintEvent *) {}

void StyledWidget2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownTimer.start();
}

void StyledWidget2::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shownTimer.stop();
    m_recentlyHidden = true;
}
