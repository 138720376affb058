#include "api/imagedownloader.h"

#include "api/pixmapcache.h"

#include <QCoreApplication>

namespace {
void releasePixmaps()
{
    ImageDownloader::pixmapCache().clear();
}
} // namespace

ImageDownloader::ImageDownloader(QObject *parent) : QObject(parent) {}

PixmapCache &ImageDownloader::pixmapCache()
{
    static PixmapCache cache;
    // Pixmaps must not outlive the application object: empty the cache as it goes.
    static const bool releaseRegistered = [] {
        qAddPostRoutine(releasePixmaps);
        return true;
    }();
    Q_UNUSED(releaseRegistered);
    return cache;
}

void ImageDownloader::cachePixmap(const QString &key, const QPixmap &pixmap)
{
    pixmapCache().insert(key, pixmap);
}

bool ImageDownloader::cachedPixmap(const QString &key, QPixmap *out)
{
    return pixmapCache().find(key, out);
}
