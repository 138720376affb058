#include "widgets/imagebuttonbig.h"

#include "app/uimetrics.h"
#include "widgets/imagebuttonstyle.h"

#include <QFontMetrics>
#include <QMouseEvent>

ImageButtonBig::ImageButtonBig(QWidget *parent)
    : ClickableLabel(parent), m_checkLabel(new ClickableLabel(this))
{
    QFont f = m_checkLabel->font();
    f.setFamily(QStringLiteral("Fontello"));
    f.setPixelSize(uiMetric(20));
    m_checkLabel->setFont(f);
    const QString box{QChar(ImageButtonStyle::checkEmptyGlyph)};
    m_checkLabel->setText(box);
    const int side = qRound(uiMetric(2) + 1.4 * uiMetric(20));
    m_checkLabel->setFixedSize(side, side);
    m_checkLabel->setAlignment(Qt::AlignVCenter);
    const int advance = QFontMetrics(m_checkLabel->font()).horizontalAdvance(box);
    m_checkLabel->setContentsMargins(qMax(0, (side - advance) / 2), 0, 0, 0);

    m_checkLabel->setBackgroundColor(ImageButtonStyle::overlayGrey());
    m_checkLabel->setTextColor(Qt::white);
    m_checkLabel->setHoverTextColor(Qt::white);
    m_checkLabel->setHoverBackgroundColor(ImageButtonStyle::accent());
    m_checkLabel->setBorderRadius(uiMetric(5));

    connect(this, &ClickableLabel::hover, this, [this](bool hovered) {
        if (!m_selected)
            m_checkLabel->setVisible(hovered);
    });
    connect(m_checkLabel, &ClickableLabel::clicked, this, [this] {
        showSelection(!m_selected);
        emit selected(m_selected);
    });
    m_checkLabel->hide();
}

void ImageButtonBig::showSelection(bool on)
{
    m_selected = on;
    m_checkLabel->setBackgroundColor(on ? ImageButtonStyle::accent()
                                        : ImageButtonStyle::overlayGrey());
    m_checkLabel->setText(
        QString(QChar(on ? ImageButtonStyle::checkGlyph : ImageButtonStyle::checkEmptyGlyph)));
}

void ImageButtonBig::setSelected(bool on)
{
    showSelection(on);
    m_checkLabel->setVisible(on);
}

void ImageButtonBig::mousePressEvent(QMouseEvent *event)
{
    m_dragCandidate = true;
    ClickableLabel::mousePressEvent(event);
}

void ImageButtonBig::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::mouseReleaseEvent(event);
}

void ImageButtonBig::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragCandidate) {
        m_dragCandidate = false;
        emit dragAndDrop();
    }
    QLabel::mouseMoveEvent(event);
}

void ImageButtonBig::leaveEvent(QEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::leaveEvent(event);
}
