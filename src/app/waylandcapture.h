#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>

class PipewireCaptureInterface;

// The program's side of the PipeWire capture plug-in: "lib/tavopipewire" beside the
// executable, loaded once and by absolute path; while it is missing every call tries
// again, so a plug-in installed later is picked up.
//
// An object holds one recording session. It lives on the GUI thread; capture loops
// grab frames on their own threads between attach() and detach(). A failed session
// (no plug-in, refused, a failed grab, or end()) grabs nothing more, and the object
// deletes itself on the GUI thread once no capture loop is attached.
class WaylandCapture : public QObject
{
    Q_OBJECT

public:
    WaylandCapture(unsigned int fps, QObject *parent = nullptr);
    ~WaylandCapture() override;

    // One frame of the area into image; false (image unchanged) once the session
    // failed. Any thread, while attached.
    bool grabFrame(QImage *image, const QRect *area);
    // A capture loop registers before its first grab (GUI thread); false when the
    // session has failed already. detach() after its last grab, from any thread.
    bool attach();
    void detach();
    // Ends the session from the GUI thread.
    void end();
    bool isFailed() const;

    // The whole desktop, or a null image without the plug-in. Any thread.
    static QImage grab();

    // The loaded interface, or null. Any thread.
    static PipewireCaptureInterface *interface();
    // Absolute file name handed to the plug-in loader (without the library suffix).
    static QString pluginPath();

private:
    void fail();

    static constexpr int failedBit = 1 << 30;
    void *m_session = nullptr;
    // The failed bit and the number of attached capture loops below it.
    std::atomic<int> m_state{0};
};
