#include "widgets/combobox.h"

#include "app/uimetrics.h"
#include "widgets/comboboxlook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

ComboBox::ComboBox(QWidget *parent)
    : QFrame(parent), m_textLabel(new QLabel(this)), m_iconLabel(new QLabel(this)),
      m_backgroundColor(Qt::white), m_hoverColor(ComboBoxLook::hoverColor),
      m_currentColor(Qt::white)
{
    ComboBoxLook::setUp(this, m_iconLabel, m_textLabel, Qt::AlignCenter);
    m_iconLabel->hide();
    connect(this, &ComboBox::clicked, this, &ComboBox::showDropBox);
    m_drop.setItemHeight(uiMetric(30));
    connect(&m_drop, &DropDown::currentIndexChanged, this, &ComboBox::setCurrentIndex);
    applyStyle();
}

void ComboBox::setItems(const QStringList &texts)
{
    m_items = texts;
    m_drop.setStringList(texts);
    ComboBoxLook::fitLongest(m_textLabel, texts);
    setCurrentIndex(0);
}

void ComboBox::setIcon(const QPixmap &pixmap)
{
    ComboBoxLook::setIcon(this, m_iconLabel, m_textLabel, pixmap);
}

void ComboBox::setHoverColor(const QColor &color)
{
    m_hoverColor = color;
    applyStyle();
}

void ComboBox::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    applyStyle();
}

void ComboBox::showDropBox()
{
    m_drop.showDrop(ComboBoxLook::dropPoint(this), width());
}

void ComboBox::setCurrentIndex(int index)
{
    if (index != m_currentIndex) {
        m_currentIndex = index;
        const bool fromDrop = sender() == &m_drop;
        emit currentIndexChanged(index);
        if (fromDrop)
            emit activated(index);
    }
    m_textLabel->setText(currentText());
}

void ComboBox::clear()
{
    setItems(QStringList());
    setCurrentIndex(-1);
}

void ComboBox::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void ComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && rect().contains(event->pos());
    m_pressed = false;
    if (click)
        emit clicked();
}

void ComboBox::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    m_currentColor = m_hoverColor;
    applyStyle();
}

void ComboBox::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    m_currentColor = m_backgroundColor;
    applyStyle();
}

void ComboBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    ComboBoxLook::fitMargins(this);
    applyStyle();
}

void ComboBox::applyStyle()
{
    setStyleSheet(QStringLiteral("ComboBox { border-radius: %1px; background-color: %2; }")
                      .arg(uiMetric(3))
                      .arg(m_currentColor.name(QColor::HexArgb)));
}
