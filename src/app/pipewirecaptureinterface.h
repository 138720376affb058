#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

#include <functional>

// What the PipeWire capture plug-in offers the program. The plug-in is built
// separately, so the order of the virtual functions is part of the contract.
class PipewireCaptureInterface
{
public:
    using Flag = std::function<bool()>;

    virtual ~PipewireCaptureInterface() = default;

    // A capture session for recordings; null when the plug-in cannot make one.
    virtual void *create(unsigned int fps, Flag isGnome, Flag isTimerRunning, QObject *parent) = 0;
    // One still picture of the whole desktop; null on failure. May run on a worker
    // thread, hence a QImage.
    virtual QImage grab(Flag isGnome, Flag isTimerRunning) = 0;
    // One frame of the area into output; false when none could be taken. Called on
    // capture threads, hence a QImage.
    virtual bool grabFrame(void *session, QImage *output, const QRect *area) = 0;
    virtual void release(void *session) = 0;
};

#define PipewireCaptureInterface_iid "com.morvatex.tavo.pipewireinterface"
Q_DECLARE_INTERFACE(PipewireCaptureInterface, PipewireCaptureInterface_iid)
