#include "api/imagedownloader.h"

#include "api/baseapi.h"
#include "api/downloader.h"
#include "api/pixmapcache.h"
#include "app/picturelimits.h"
#include "model/imagesource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImageReader>

namespace {
void releasePixmaps()
{
    ImageDownloader::pixmapCache().clear();
}

// The picture in `bytes`, decoded only when its header gives a size within the
// limit; null otherwise.
QPixmap decodePicture(const QByteArray &bytes, const QString &url)
{
    if (bytes.isEmpty())
        return QPixmap();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!PictureLimits::fits(size)) {
        qWarning().noquote() << QStringLiteral("ImageDownloader: picture of %1x%2 refused: %3")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(BaseAPI::loggableUrl(QUrl(url)));
        return QPixmap();
    }
    const QImage image = reader.read();
    if (image.isNull() || !PictureLimits::fits(image.size()))
        return QPixmap();
    return QPixmap::fromImage(image);
}

QHash<QString, JpgExif> &exifCache()
{
    static QHash<QString, JpgExif> cache;
    return cache;
}
} // namespace

// How the entities reach the cache.
class ImageDownloader::Source : public ImageSource
{
public:
    explicit Source(ImageDownloader *owner) : m_owner(owner) {}
    QPixmap getPixmap(const QString &url, QObject *context, Ready ready) override
    {
        return m_owner->getPixmap(url, context, std::move(ready));
    }
    void cachePixmap(const QString &url, const QPixmap &pixmap) override
    {
        ImageDownloader::cachePixmap(url, pixmap);
    }

private:
    ImageDownloader *m_owner;
};

ImageDownloader::ImageDownloader(QObject *parent)
    : QObject(parent), m_silenceMs(Downloader::defaultSilenceMs), m_source(new Source(this))
{
    ImageSource::setCurrent(m_source.get());
}

ImageDownloader::~ImageDownloader()
{
    if (ImageSource::current() == m_source.get())
        ImageSource::setCurrent(nullptr);
}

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

void ImageDownloader::cacheExif(const QString &url, const JpgExif &exif)
{
    exifCache().insert(url, exif);
}

bool ImageDownloader::cachedExif(const QString &url, JpgExif *out)
{
    const auto it = exifCache().constFind(url);
    if (it == exifCache().constEnd())
        return false;
    if (out)
        *out = it.value();
    return true;
}

QPixmap ImageDownloader::getPixmap(const QString &url, QObject *context, Ready ready,
                                   Progress progress, Error error)
{
    QPixmap cached;
    if (url.isEmpty() || cachedPixmap(url, &cached))
        return cached;
    ImageRequest request;
    request.context = context;
    request.bound = context != nullptr;
    request.ready = std::move(ready);
    request.progress = std::move(progress);
    request.error = std::move(error);
    add(url, request);
    return QPixmap();
}

QPair<QPixmap, JpgExif> ImageDownloader::getPixmapWithExif(const QString &url, QObject *context,
                                                           ReadyWithExif ready, Progress progress,
                                                           Error error)
{
    QPixmap cached;
    JpgExif exif;
    if (url.isEmpty())
        return {};
    const bool hasPixmap = cachedPixmap(url, &cached);
    if (hasPixmap && cachedExif(url, &exif))
        return {cached, exif};
    ImageRequest request;
    request.context = context;
    request.bound = context != nullptr;
    request.readyWithExif = std::move(ready);
    request.progress = std::move(progress);
    request.error = std::move(error);
    add(url, request);
    return {cached, JpgExif()};
}

void ImageDownloader::add(const QString &url, const ImageRequest &request)
{
    const bool first = !m_pending.contains(url);
    m_pending.insert(url, request);
    if (first)
        enqueue(url);
}

void ImageDownloader::enqueue(const QString &url)
{
    m_queue.append(url);
    if (m_active < maxActive) {
        startNext();
        emit downloadingStarted();
    }
}

void ImageDownloader::startNext()
{
    if (m_queue.isEmpty())
        return;
    ++m_active;
    const QString url = m_queue.takeFirst();
    auto *downloader = new Downloader;
    auto *bytes = new QByteArray;
    downloader->setSilenceTimeout(m_silenceMs);
    downloader->setMaxBytes(PictureLimits::maxDownloadBytes);
    connect(downloader, &Downloader::finished, this,
            [=] { onDownloadFinished(url, downloader, bytes); });
    connect(downloader, &Downloader::error, this,
            [=](QNetworkReply::NetworkError code, const QString &text) {
                onDownloadError(url, code, text);
            });
    connect(downloader, &Downloader::updateProgress, this,
            [=](qint64 received, qint64 total) { onDownloadProgress(url, received, total); });
    downloader->download(QUrl(url), bytes);
}

// Told once the download is over and its requests are taken out, so a callback that
// asks again starts a new download instead of joining this failed one.
void ImageDownloader::onDownloadError(const QString &url, QNetworkReply::NetworkError code,
                                      const QString &text)
{
    m_failures.insert(url, qMakePair(code, text));
}

void ImageDownloader::onDownloadProgress(const QString &url, qint64 received, qint64 total)
{
    const QList<ImageRequest> requests = m_pending.values(url);
    for (const ImageRequest &r : requests)
        if (r.progress && r.alive())
            r.progress(received, total);
}

void ImageDownloader::onDownloadFinished(const QString &url, Downloader *downloader,
                                         QByteArray *bytes)
{
    QPixmap pixmap;
    if (downloader->errorCode() == 0)
        pixmap = decodePicture(*bytes, url);
    cachePixmap(url, pixmap);
    // Taken out first: a callback may ask for pictures again.
    const QList<ImageRequest> requests = m_pending.values(url);
    m_pending.remove(url);
    if (m_failures.contains(url)) {
        const auto failure = m_failures.take(url);
        for (const ImageRequest &r : requests)
            if (r.error && r.alive())
                r.error(failure.first, failure.second);
    }
    if (!pixmap.isNull()) {
        for (const ImageRequest &r : requests) {
            if (!r.alive())
                continue;
            if (r.ready)
                r.ready(pixmap);
            else if (r.readyWithExif)
                r.readyWithExif(pixmap, JpgExif::fromJpeg(*bytes));
        }
    }
    emit urlFinished(url, *bytes);
    --m_active;
    if (!m_queue.isEmpty())
        startNext();
    else if (m_active == 0)
        emit downloadingFinished();
    delete bytes;
    downloader->deleteLater();
}
