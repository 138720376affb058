#include "widgets/propertylabel.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "kits/qtawesome.h"
#include "widgets/digitlabel.h"
#include "widgets/pixmaputils.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

QPoint globalTopLeft(const QWidget *widget)
{
    return widget->mapToGlobal(QPoint(0, 0));
}

PropertyLabel::PropertyLabel(QWidget *parent)
    : QFrame(parent), m_icon(new DigitLabel(this)), m_textLabel(new QLabel(this)),
      m_avatar(new QLabel(this)), m_currentColor(m_backgroundColor), m_margin(uiMetric(4))
{
    setFixedHeight(iconButtonSize + uiMetric(8));
    applyBackground();

    m_textLabel->setStyleSheet(QStringLiteral("background: none; "));
    m_avatar->setStyleSheet(QStringLiteral("QLabel {background: none; }\n"
                                           "        QToolTip { background-color: #000000;\n"
                                           "        color: #fafafa;\n"
                                           "        border-radius: %1 solid transparent; }")
                                .arg(uiMetric(3)));
    m_icon->setStyleSheet(QStringLiteral("background: none;"));

    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_avatar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_textLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    m_avatar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_icon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_avatar->setFixedHeight(iconButtonSize - uiMetric(4));
    m_icon->setFixedHeight(iconButtonSize - uiMetric(4));

    QFont captionFont = m_textLabel->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(qMax(1, int(iconButtonSize / 2.6)));
    m_textLabel->setFont(captionFont);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_icon);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_avatar);
    layout->setContentsMargins(m_margin, 0, m_margin, 0);
    setContentsMargins(m_margin, m_margin, m_margin, m_margin);

    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    m_icon->hide();
    m_avatar->hide();
    m_textLabel->hide();
}

void PropertyLabel::setText(const QString &text)
{
    if (text.isEmpty()) {
        m_textLabel->hide();
        return;
    }
    m_textLabel->show();
    m_textLabel->setText(text);
}

QString PropertyLabel::text() const
{
    return m_textLabel->text();
}

void PropertyLabel::setIconText(const QString &text)
{
    if (text.isEmpty()) {
        m_icon->hide();
        return;
    }
    m_icon->setText(text);
    m_icon->show();
}

void PropertyLabel::setIconFontSize(int size)
{
    int pixels = size;
    if (size < 0)
        pixels = defaultIconFontSize;
    else if (size == 0)
        pixels = QFontInfo(m_icon->font()).pixelSize();
    m_icon->setFont(Globals::instance()->awesome()->font(qMax(1, pixels)));
}

void PropertyLabel::setIconVisible(bool visible)
{
    m_icon->setVisible(visible);
}

void PropertyLabel::setTextFont(const QFont &font)
{
    m_textLabel->setFont(font);
}

void PropertyLabel::setTextColor(const QColor &color)
{
    const QString sheet = QStringLiteral("color: %1;").arg(color.name());
    m_icon->setStyleSheet(sheet);
    m_textLabel->setStyleSheet(sheet);
}

void PropertyLabel::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    m_currentColor = color;
}

void PropertyLabel::applyBackground()
{
    const QString sheet = QStringLiteral("PropertyLabel { border-radius: 0px solid transparent; "
                                         "background-color: %1; }")
                              .arg(m_currentColor.name(QColor::HexArgb));
    // Re-applying an equal sheet would re-polish on every resize.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void PropertyLabel::setAvatar(const QPixmap &pixmap, const QString &toolTip)
{
    if (pixmap.isNull()) {
        m_avatar->hide();
        return;
    }
    const int h = m_avatar->height();
    const QSize side(h, h);
    const QPixmap fitted = pixmap.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_avatar->setPixmap(PixmapUtils::roundedLogo(fitted, side, false));
    m_avatar->show();
    // A name from the service must not be read as rich text.
    m_avatar->setToolTip(
        toolTip.isEmpty() ? QString() : QStringLiteral("<qt>%1</qt>").arg(toolTip.toHtmlEscaped()));
}

void PropertyLabel::hideAvatar()
{
    m_avatar->hide();
}

int PropertyLabel::avatarHeight() const
{
    return m_avatar->height();
}

void PropertyLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QFrame::mousePressEvent(event);
}

void PropertyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (wasPressed && QRect(0, 0, width(), height()).contains(event->pos()))
        emit clicked();
}

void PropertyLabel::enterEvent(QEvent *event)
{
    m_currentColor = m_hoverColor;
    applyBackground();
    QFrame::enterEvent(event);
}

void PropertyLabel::leaveEvent(QEvent *event)
{
    m_currentColor = m_backgroundColor;
    applyBackground();
    QFrame::leaveEvent(event);
}

void PropertyLabel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    applyBackground();
}
