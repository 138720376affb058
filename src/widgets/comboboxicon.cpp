#include "widgets/comboboxicon.h"

#include "app/uimetrics.h"
#include "widgets/comboboxlook.h"

#include <QLabel>
#include <QMouseEvent>

ComboBoxIcon::ComboBoxIcon(QWidget *parent)
    : QFrame(parent), m_textLabel(new QLabel(this)), m_iconLabel(new QLabel(this)),
      m_backgroundColor(Qt::white), m_hoverColor(ComboBoxLook::hoverColor),
      m_currentColor(Qt::white)
{
    ComboBoxLook::setUp(this, m_iconLabel, m_textLabel, Qt::AlignLeft);
    m_iconLabel->hide();
    connect(this, &ComboBoxIcon::clicked, this, &ComboBoxIcon::showDropBox);
    m_drop.setItemHeight(uiMetric(30));
    connect(&m_drop, &DropDownIcon::currentIndexChanged, this, &ComboBoxIcon::setCurrentIndex);
    applyStyle();
}

// The drop lets go of the model before the model goes.
ComboBoxIcon::~ComboBoxIcon()
{
    m_drop.setModel(nullptr);
}

void ComboBoxIcon::setItems(const QStringList &paths)
{
    auto model = std::make_unique<ComboBoxIconModel>();
    m_items = QStringList();
    for (int i = 0; i < paths.size(); ++i)
        m_items << QString();
    model->setItems(paths);
    model->setIconHeight(ComboBoxLook::textPixelSize(m_textLabel));
    m_drop.setModel(model.get());
    // The drop shows the new model before the old one goes.
    m_model = std::move(model);
    setCurrentIndex(4);
}

void ComboBoxIcon::setTextItems(const QStringList &texts)
{
    m_items = texts;
    m_drop.setStringList(texts);
    ComboBoxLook::fitLongest(m_textLabel, texts);
    setCurrentIndex(0);
}

void ComboBoxIcon::setIcon(const QPixmap &pixmap)
{
    ComboBoxLook::setIcon(this, m_iconLabel, m_textLabel, pixmap);
}

void ComboBoxIcon::setHoverColor(const QColor &color)
{
    m_hoverColor = color;
    applyStyle();
}

void ComboBoxIcon::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    applyStyle();
}

void ComboBoxIcon::setDropCurrentIndex(int row)
{
    m_drop.setCurrentIndex(row);
}

void ComboBoxIcon::showDropBox()
{
    m_drop.showDrop(ComboBoxLook::dropPoint(this), width());
}

void ComboBoxIcon::setCurrentIndex(int index)
{
    if (index != m_currentIndex) {
        m_currentIndex = index;
        const bool fromDrop = sender() == &m_drop;
        emit currentIndexChanged(index);
        if (fromDrop)
            emit activated(index);
    }
    m_textLabel->setText(currentText());
    if (m_model) {
        const QPixmap icon =
            m_model->data(m_model->index(index, 0), Qt::DecorationRole).value<QPixmap>();
        m_iconLabel->setPixmap(icon);
        m_iconLabel->setVisible(!icon.isNull());
    }
}

void ComboBoxIcon::clear()
{
    setTextItems(QStringList());
    setCurrentIndex(-1);
}

void ComboBoxIcon::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void ComboBoxIcon::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && rect().contains(event->pos());
    m_pressed = false;
    if (click)
        emit clicked();
}

void ComboBoxIcon::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    m_currentColor = m_hoverColor;
    applyStyle();
}

void ComboBoxIcon::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    m_currentColor = m_backgroundColor;
    applyStyle();
}

void ComboBoxIcon::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    ComboBoxLook::fitMargins(this);
    applyStyle();
}

void ComboBoxIcon::applyStyle()
{
    setStyleSheet(
        QStringLiteral(
            "ComboBoxIcon { border-radius: 0px solid transparent; background-color: %1; }")
            .arg(m_currentColor.name(QColor::HexArgb)));
}
