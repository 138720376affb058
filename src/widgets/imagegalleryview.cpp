#include "widgets/imagegalleryview.h"

#include <QMouseEvent>

ImageGalleryView::ImageGalleryView(QWidget *parent) : QTableView(parent) {}

void ImageGalleryView::mouseMoveEvent(QMouseEvent *event)
{
    if (indexAt(event->pos()).isValid())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QTableView::mouseMoveEvent(event);
}
