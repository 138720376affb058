#pragma once

#include <QImage>
#include <QString>

class PipewireCaptureInterface;

// The program's side of the PipeWire capture plug-in: "lib/tavopipewire" beside the
// executable, loaded once and by absolute path; while it is missing every call tries
// again, so a plug-in installed later is picked up.
class WaylandCapture
{
public:
    // The whole desktop, or a null image without the plug-in. Any thread.
    static QImage grab();

    // The loaded interface, or null. Any thread.
    static PipewireCaptureInterface *interface();
    // Absolute file name handed to the plug-in loader (without the library suffix).
    static QString pluginPath();
};
