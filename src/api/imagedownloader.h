#pragma once

#include "api/jpgexif.h"

#include <QHash>
#include <QList>
#include <QMultiMap>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Downloader;
class PixmapCache;

// The process-wide picture cache. Its pixmap hash holds downloaded pictures by URL and
// the pictures the toolkit draws, by keys of their own; it is bounded by size (least
// recently used out first) and used on the GUI thread only.
//
// Downloads: every request for one URL shares one download; at most maxActive run at
// once and the rest wait in order. A download silent for the silence time-out fails.
// Callbacks are bound to a context object and never run once it is gone. The object
// is also the entities' picture source while it lives.
class ImageDownloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxActive = 8;

    using Ready = std::function<void(const QPixmap &)>;
    using ReadyWithExif = std::function<void(const QPixmap &, const JpgExif &)>;
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Error = std::function<void(QNetworkReply::NetworkError code, const QString &text)>;

    explicit ImageDownloader(QObject *parent = nullptr);
    ~ImageDownloader() override;

    // The cached picture at once (no callback runs), or a null one while it is fetched.
    // An empty URL gives a null picture and starts nothing.
    QPixmap getPixmap(const QString &url, QObject *context, Ready ready, Progress progress = {},
                      Error error = {});
    // As getPixmap, with the picture's EXIF summary; at once only when both are cached.
    QPair<QPixmap, JpgExif> getPixmapWithExif(const QString &url, QObject *context,
                                              ReadyWithExif ready, Progress progress = {},
                                              Error error = {});
    // Waiting for a download slot, not yet started.
    bool isQueued(const QString &url) const { return m_queue.contains(url); }
    int activeDownloads() const { return m_active; }
    void setSilenceTimeout(int ms) { m_silenceMs = ms; }

    // Inserts or replaces the picture under key; a null picture is kept as a marker that
    // the next lookup removes.
    static void cachePixmap(const QString &key, const QPixmap &pixmap);
    // True with the picture copied into out (when given) for a non-null entry; a null
    // entry is removed and reported as a miss.
    static bool cachedPixmap(const QString &key, QPixmap *out);
    static void cacheExif(const QString &url, const JpgExif &exif);
    static bool cachedExif(const QString &url, JpgExif *out);

    // The hash itself, for its owner's bookkeeping (budget, clearing at shutdown).
    static PixmapCache &pixmapCache();

signals:
    void downloadingStarted();
    void downloadingFinished();
    void urlFinished(const QString &url, const QByteArray &buffer);

private:
    struct ImageRequest
    {
        QPointer<QObject> context;
        bool bound = false; // a context was given: it must still live
        Ready ready;
        Progress progress;
        Error error;
        ReadyWithExif readyWithExif;
        bool alive() const { return !bound || context; }
    };
    class Source;

    void add(const QString &url, const ImageRequest &request);
    void enqueue(const QString &url);
    void startNext();
    void onDownloadFinished(const QString &url, Downloader *downloader, QByteArray *bytes);
    void onDownloadError(const QString &url, QNetworkReply::NetworkError code, const QString &text);
    void onDownloadProgress(const QString &url, qint64 received, qint64 total);

    QMultiMap<QString, ImageRequest> m_pending; // most recent first within a URL
    QList<QString> m_queue;
    QHash<QString, QPair<QNetworkReply::NetworkError, QString>> m_failures;
    int m_active = 0;
    int m_silenceMs;
    std::unique_ptr<Source> m_source;
};
