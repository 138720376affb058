#pragma once

#include <QImage>
#include <QWidget>

// Shows the player's frames, scaled to fit with their aspect ratio kept, on black.
// Transparent to the mouse: clicks reach the widget below (the viewer).
class VideoRenderer : public QWidget
{
    Q_OBJECT
public:
    explicit VideoRenderer(QWidget *parent = nullptr);

    QImage frame() const { return m_frame; }

public slots:
    void setFrame(const QImage &frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
