// The capture overlay held by Globals.

#include "app/globals.h"
#include "capture_frame/captureframe.h"
#include "settings/settings.h"

CaptureFrame *Globals::captureFrame()
{
    if (m_captureFrame)
        return m_captureFrame;
    if (m_closing)
        return nullptr;
    auto *frame = new CaptureFrame(nullptr);
    m_captureFrame = frame;
    connect(frame, &CaptureFrame::recordingStarted, this, &Globals::recordingStarted);
    connect(frame, &CaptureFrame::recordingStopped, this, &Globals::recordingStopped);
    // The next overlay is made from the event loop: objects made and connected while
    // the old one is still inside its destructor are not safely disconnected later.
    connect(frame, &QObject::destroyed, this, [this, frame] {
        if (m_captureFrame == frame)
            m_captureFrame = nullptr;
        if (m_closing)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_closing)
                    connectCaptureFrameSettings();
            },
            Qt::QueuedConnection);
    });
    connect(frame, &CaptureFrame::framePainted, this, [this, frame](const QRect &r) {
        setLastSelectedArea(r, frame->isInstantRecordMode());
    });
    // Whoever makes the overlay first, it never exists without its settings wiring.
    connectCaptureFrameSettings();
    return frame;
}

void Globals::connectCaptureFrameSettings()
{
    CaptureFrame *frame = captureFrame();
    if (!frame || m_wiredCaptureFrame == frame)
        return;
    m_wiredCaptureFrame = frame;
    Settings *s = settings();
    connect(frame, &Drawer::rectangleColorChanged, s, &Settings::setRectangleColor);
    connect(frame, &Drawer::rectangleLineWidthChanged, s, &Settings::setRectangleLineWidth);
    connect(frame, &Drawer::arrowColorChanged, s, &Settings::setArrowColor);
    connect(frame, &Drawer::arrowLineWidthChanged, s, &Settings::setArrowLineWidth);
    connect(frame, &Drawer::textColorChanged, s, &Settings::setTextColor);
    connect(frame, &Drawer::textSizeChanged, s, &Settings::setTextSize);
    connect(frame, &Drawer::lineColorChanged, s, &Settings::setLineColor);
    connect(frame, &Drawer::lineWidthChanged, s, &Settings::setLineWidth);
    connect(frame, &Drawer::polylineColorChanged, s, &Settings::setPolylineColor);
    connect(frame, &Drawer::polylineWidthChanged, s, &Settings::setPolylineWidth);
    frame->setLastScreenshotArea(lastSelectedArea(false));
    frame->setLastRecordArea(lastSelectedArea(true));
}
