#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class PixmapCache;

// The process-wide picture cache. Its pixmap hash holds downloaded pictures by URL and
// the pictures the toolkit draws, by keys of their own; it is bounded by size (least
// recently used out first) and used on the GUI thread only.
class ImageDownloader : public QObject
{
    Q_OBJECT
public:
    explicit ImageDownloader(QObject *parent = nullptr);

    // Inserts or replaces the picture under key; a null picture is kept as a marker that
    // the next lookup removes.
    static void cachePixmap(const QString &key, const QPixmap &pixmap);
    // True with the picture copied into out (when given) for a non-null entry; a null
    // entry is removed and reported as a miss.
    static bool cachedPixmap(const QString &key, QPixmap *out);

    // The hash itself, for its owner's bookkeeping (budget, clearing at shutdown).
    static PixmapCache &pixmapCache();
};
