#include "gallery/audiowavelabel.h"

#include <QMouseEvent>

AudioWaveLabel::AudioWaveLabel(QWidget *parent) : QLabel(parent) {}

void AudioWaveLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->localPos().toPoint();
    if (QRect(0, 0, width(), height()).contains(point))
        emit audioFormClicked(point.x());
}
