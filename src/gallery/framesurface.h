#pragma once

#include <QAbstractVideoSurface>
#include <QImage>

// The video output of the player: every presented frame becomes a QImage.
class FrameSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit FrameSurface(QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override;
    bool present(const QVideoFrame &frame) override;

signals:
    void frameReady(const QImage &frame);
};
