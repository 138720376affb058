#include "widgets/imagebutton.h"

#include "app/uimetrics.h"
#include "widgets/imagebuttonstyle.h"

#include <QMouseEvent>

ImageButton::ImageButton(QWidget *parent)
    : ClickableLabel(parent), m_closeLabel(new ClickableLabel(this))
{
    QFont f = m_closeLabel->font();
    f.setFamily(QStringLiteral("Fontello"));
    f.setPixelSize(qMax(1, int(0.5 * uiMetric(14))));
    m_closeLabel->setFont(f);
    m_closeLabel->setText(QString(QChar(ImageButtonStyle::crossGlyph)));
    const int side = qRound(uiMetric(2) + 1.4 * uiMetric(14));
    m_closeLabel->setFixedSize(side, side);
    m_closeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    m_closeLabel->setBackgroundColor(ImageButtonStyle::overlayGrey());
    m_closeLabel->setTextColor(QColor(30, 30, 30));
    m_closeLabel->setHoverTextColor(Qt::white);
    m_closeLabel->setHoverBackgroundColor(ImageButtonStyle::accent());
    m_closeLabel->setBorderRadius(uiMetric(3));

    connect(this, &ClickableLabel::hover, this, [this](bool hovered) {
        if (m_mode != 1)
            m_closeLabel->setVisible(hovered);
    });
    connect(m_closeLabel, &ClickableLabel::clicked, this, &ImageButton::buttonClose);
    m_closeLabel->hide();
}

void ImageButton::setCloseHidden(bool hidden)
{
    m_closeLabel->setEnabled(!hidden);
    m_closeLabel->setVisible(!hidden);
}

void ImageButton::setMode(int mode)
{
    m_mode = mode;
    setCloseHidden(mode == 1);
}

void ImageButton::mousePressEvent(QMouseEvent *event)
{
    m_dragCandidate = true;
    ClickableLabel::mousePressEvent(event);
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::mouseReleaseEvent(event);
}

void ImageButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragCandidate) {
        m_dragCandidate = false;
        emit dragAndDrop();
    }
    QLabel::mouseMoveEvent(event);
}

void ImageButton::leaveEvent(QEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::leaveEvent(event);
}
