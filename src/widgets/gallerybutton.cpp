#include "widgets/gallerybutton.h"

GalleryButton::GalleryButton(QWidget *parent) : ClickableLabel(parent) {}

void GalleryButton::mousePressEvent(QMouseEvent *event)
{
    m_dragCandidate = true;
    ClickableLabel::mousePressEvent(event);
}

void GalleryButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::mouseReleaseEvent(event);
}

void GalleryButton::mouseMoveEvent(QMouseEvent *event)
{
    m_dragCandidate = false;
    QLabel::mouseMoveEvent(event);
}

void GalleryButton::leaveEvent(QEvent *event)
{
    m_dragCandidate = false;
    ClickableLabel::leaveEvent(event);
}
