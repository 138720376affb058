#include "widgets/colorpreviewwidget.h"

#include "app/uimetrics.h"

#include <QColorDialog>
#include <QMouseEvent>

ColorPreviewWidget::ColorPreviewWidget(QWidget *parent)
    : QLabel(parent), m_dialog(new QColorDialog(this))
{
    setMinimumWidth(uiMetric(50));
    setMaximumHeight(uiMetric(50));
    setAutoFillBackground(true);
    m_dialog->setWindowFlags(Qt::Popup);
    m_dialog->setOption(QColorDialog::DontUseNativeDialog);
    connect(m_dialog, &QColorDialog::colorSelected, this, &ColorPreviewWidget::changeColor);
}

QColor ColorPreviewWidget::color() const
{
    return palette().color(QPalette::Window);
}

void ColorPreviewWidget::changeColor(QColor color)
{
    if (color == this->color())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    emit colorChanged(color);
}

void ColorPreviewWidget::mousePressEvent(QMouseEvent *event)
{
    m_dialog->setCurrentColor(color());
    m_dialog->show();
    // The dialog's picker button at this spot has no use in a popup.
    if (QWidget *child = m_dialog->childAt(50, 230))
        child->hide();
    emit clicked();
    event->accept();
}
