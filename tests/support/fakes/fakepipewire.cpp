// A stand-in for the PipeWire capture plug-in: answers grab() with a fixed pattern
// (eight vertical colour bands over a white lower half), or with a null image when
// TAVO_FAKE_PIPEWIRE=fail. A test may set the "grabHook" property to a plain function
// (as quintptr) that each grab calls first, on the grabbing thread.
// Recording sessions are refused unless the "sessions" property is true; their frames
// are solid colours (band colour n for frame n) and, after setFailAfter(n > 0), every
// grab after n frames of a session fails. created(), released() and frames() count.
#include "app/pipewirecaptureinterface.h"

#include <QPainter>
#include <QtPlugin>

class FakePipewire : public QObject, public PipewireCaptureInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PipewireCaptureInterface_iid)
    Q_INTERFACES(PipewireCaptureInterface)

public:
    void *create(unsigned int, Flag, Flag isTimerRunning, QObject *) override
    {
        if (isTimerRunning)
            isTimerRunning();
        if (!property("sessions").toBool())
            return nullptr;
        m_created.fetchAndAddOrdered(1);
        return new Session;
    }

    QImage grab(Flag isGnome, Flag isTimerRunning) override
    {
        // The real plug-in asks both on its own terms; do the same from this thread.
        if (isGnome)
            isGnome();
        if (isTimerRunning)
            isTimerRunning();
        if (const quintptr hook = property("grabHook").value<quintptr>())
            reinterpret_cast<void (*)()>(hook)();
        if (qgetenv("TAVO_FAKE_PIPEWIRE") == "fail")
            return QImage();
        QImage image(1920, 1080, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int band = 0; band < 8; ++band)
            painter.fillRect(band * 240, 0, 240, 540, bandColour(band));
        return image;
    }

    bool grabFrame(void *session, QImage *output, const QRect *area) override
    {
        auto *s = static_cast<Session *>(session);
        const int failAfter = m_failAfter.loadAcquire();
        const int frame = s->frames.fetchAndAddOrdered(1);
        m_frames.fetchAndAddOrdered(1);
        if (failAfter > 0 && frame >= failAfter)
            return false;
        const QSize size = area && !area->isEmpty() ? area->size() : QSize(64, 48);
        QImage image(size, QImage::Format_RGB32);
        image.fill(bandColour(frame));
        *output = image;
        return true;
    }

    void release(void *session) override
    {
        delete static_cast<Session *>(session);
        m_released.fetchAndAddOrdered(1);
    }

    // Counters for tests, read through invokable methods (any thread).
    Q_INVOKABLE int created() const { return m_created.loadAcquire(); }
    Q_INVOKABLE int released() const { return m_released.loadAcquire(); }
    Q_INVOKABLE int frames() const { return m_frames.loadAcquire(); }
    Q_INVOKABLE void setFailAfter(int frames) { m_failAfter.storeRelease(frames); }

    struct Session
    {
        QAtomicInt frames{0};
    };
    QAtomicInt m_created{0};
    QAtomicInt m_released{0};
    QAtomicInt m_frames{0};
    QAtomicInt m_failAfter{0};

    static QColor bandColour(int band)
    {
        static const QRgb colours[8] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00,
                                        0x00ffff, 0xff00ff, 0x000000, 0x808080};
        return QColor(colours[band & 7]);
    }
};

#include "fakepipewire.moc"
