#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QObject;

// Where entities get their pictures by address: the process-wide image cache
// registers itself here. Without one, an address gives a null picture and no
// download is started.
class ImageSource
{
public:
    using Ready = std::function<void(const QPixmap &)>;

    virtual ~ImageSource() = default;

    // The cached picture for `url`, or a null one while it is fetched; `ready`
    // runs later on the GUI thread with the picture, and never once `context`
    // is gone. A failed fetch calls nothing.
    virtual QPixmap getPixmap(const QString &url, QObject *context, Ready ready) = 0;
    // Puts a picture into the cache under `url`.
    virtual void cachePixmap(const QString &url, const QPixmap &pixmap) = 0;

    static ImageSource *current();
    // Not owned; pass nullptr before the source goes.
    static void setCurrent(ImageSource *source);
};
