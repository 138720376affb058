#include "gallery/framesurface.h"

FrameSurface::FrameSurface(QObject *parent) : QAbstractVideoSurface(parent) {}

QList<QVideoFrame::PixelFormat>
FrameSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const
{
    if (type != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_BGR32};
}

bool FrameSurface::present(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return false;
    const QImage image = frame.image();
    if (image.isNull())
        return false;
    emit frameReady(image.copy());
    return true;
}
