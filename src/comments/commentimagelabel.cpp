#include "comments/commentimagelabel.h"

#include "app/uimetrics.h"

#include <QMouseEvent>

#include <cmath>

CommentImageLabel::CommentImageLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CommentImageLabel::setPixmap(const QPixmap &picture)
{
    if (picture.isNull()) {
        m_picture = QPixmap();
        m_naturalSize = QSize();
        clear();
        return;
    }
    m_picture = picture;
    const double ratio = picture.devicePixelRatioF();
    m_naturalSize = QSize(int(std::lround(picture.width() / ratio)),
                          int(std::lround(picture.height() / ratio)));
    setMaximumSize(m_naturalSize);
    setMinimumWidth(qMin(m_naturalSize.width(), commentImageWidth / 2));
    rescale();
}

QSize CommentImageLabel::sizeHint() const
{
    return m_naturalSize;
}

void CommentImageLabel::rescale()
{
    if (m_picture.isNull() || m_naturalSize.isEmpty())
        return;
    const double ratio = m_picture.devicePixelRatioF();
    const int w = width();
    const int shownWidth = int(std::floor(w * ratio));
    if (shownWidth > 0) {
        QPixmap shown = m_picture.scaledToWidth(shownWidth, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        QLabel::setPixmap(shown);
    } else {
        clear();
    }
    setFixedHeight(
        m_naturalSize.scaled(QSize(qMax(0, w), m_naturalSize.height()), Qt::KeepAspectRatio)
            .height());
}

void CommentImageLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void CommentImageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
}

void CommentImageLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    rescale();
}
