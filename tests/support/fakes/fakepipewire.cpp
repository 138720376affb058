// A stand-in for the PipeWire capture plug-in: answers grab() with a fixed pattern
// (eight vertical colour bands over a white lower half), or with a null image when
// TAVO_FAKE_PIPEWIRE=fail. Recording sessions are refused. A test may set the
// "grabHook" property to a plain function (as quintptr) that each grab calls first,
// on the grabbing thread.
#include "app/pipewirecaptureinterface.h"

#include <QPainter>
#include <QtPlugin>

class FakePipewire : public QObject, public PipewireCaptureInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PipewireCaptureInterface_iid)
    Q_INTERFACES(PipewireCaptureInterface)

public:
    void *create(unsigned int, Flag, Flag, QObject *) override { return nullptr; }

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

    bool grabFrame(void *, QPixmap *, const QRect *) override { return false; }
    void release(void *) override {}

    static QColor bandColour(int band)
    {
        static const QRgb colours[8] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00,
                                        0x00ffff, 0xff00ff, 0x000000, 0x808080};
        return QColor(colours[band & 7]);
    }
};

#include "fakepipewire.moc"
