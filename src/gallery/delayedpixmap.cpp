#include "delayedpixmap.h"

DelayedPixmap::DelayedPixmap(QObject *parent) : QObject(parent) {}

void DelayedPixmap::setPixmap(QPixmap pixmap)
{
    m_pixmap = pixmap;
}
