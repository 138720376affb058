#include "capture_frame/screenshotsview.h"

#include "api/deleteimageapi.h"
#include "api/drawscreenitem.h"
#include "api/enqueueapirequest.h"
#include "api/getdrawimageapi.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/cachemanager.h"
#include "gallery/galleryentries.h"
#include "settings/options.h"
#include "widgets/gallerybutton.h"
#include "widgets/imagebutton.h"

#include <QDebug>
#include <QPointer>

namespace {

const QString unknownSoftware = QStringLiteral("UNKNOWN");

// The summary a picture goes into the cache with: its own when it is complete, else
// the service's date and "UNKNOWN".
JpgExif summaryOr(const JpgExif &exif, const QDateTime &created)
{
    if (exif.dateTimeOriginal.isNull() || !exif.dateTimeOriginal.isValid() ||
        exif.software.isEmpty())
        return JpgExif{unknownSoftware, created};
    return exif;
}

// Breaks every connection of a request that is going away.
void disconnectOnDestroy(QObject *request, const char *notDisconnected)
{
    QObject::connect(request, &QObject::destroyed, [notDisconnected](QObject *gone) {
        if (!QObject::disconnect(gone, nullptr, nullptr, nullptr))
            qDebug() << notDisconnected;
    });
}

} // namespace

ScreenshotsView::ScreenshotsView(QWidget *parent) : QListWidget(parent)
{
    setSpacing(uiMetric(2));
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        "background: transparent;  color: transparent;  selection-color: transparent;  "
        "selection-background-color: transparent;  background-color: transparent;  border: "
        "0px solid transparent;  show-decoration-selected: 0;"));
    setResizeMode(QListView::Adjust);
    setWrapping(false);
    setFlow(QListView::LeftToRight);
    setItemAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    connect(Globals::instance(), &Globals::updateScreenshotsGallery, this,
            &ScreenshotsView::createItems, Qt::DirectConnection);
    connect(model(), &QAbstractItemModel::dataChanged, this, &ScreenshotsView::resizeToRows);
    fillFromCache();
}

QSize ScreenshotsView::thumbnailSize()
{
    return QSize(uiMetric(100), uiMetric(100));
}

void ScreenshotsView::resizeToRows()
{
    const QSize t = thumbnailSize();
    setFixedSize((uiMetric(2) + t.width()) * count() + uiMetric(10), uiMetric(2) + t.height());
}

void ScreenshotsView::addOpenGalleryRow(int thumbnails)
{
    auto *button = new GalleryButton(this);
    button->setObjectName(QStringLiteral("opengalleryButton"));
    button->setFixedSize(thumbnailSize());
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setBackgroundColor(Qt::transparent);
    button->setHoverBackgroundColor(Qt::transparent);
    for (int i = 0; i <= thumbnails; ++i) {
        auto *item = new QListWidgetItem(this);
        item->setSizeHint(thumbnailSize());
    }
    setItemWidget(item(thumbnails), button);
    button->setCroppedThumbnailPixmaps(QPixmap(QStringLiteral(":/assets/images/openGallery.png")),
                                       thumbnailSize(), uiMetric(3), Qt::transparent);
    connect(button, &ClickableLabel::clicked, this, &ScreenshotsView::cancel);
}

void ScreenshotsView::fillFromCache()
{
    int n = Globals::instance()->cacheManager()->count();
    clear();
    n = qMin(n, maxRows);
    if (n < 1)
        return;
    addOpenGalleryRow(n);
    for (int j = 0; j < n; ++j)
        createItems(j);
}

void ScreenshotsView::createItems(int i)
{
    // The last row is the gallery button, never a thumbnail.
    if (i < 0 || i >= count() - 1)
        return;
    auto *button = new ImageButton(this);
    button->setObjectName(QStringLiteral("ImageButton%1").arg(i));
    button->setFixedSize(thumbnailSize());
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setBackgroundColor(Qt::transparent);
    button->setHoverBackgroundColor(Qt::transparent);
    button->itemIndex = i;
    ClickableLabel *close = button->closeLabel();
    close->move(thumbnailSize().width() - uiMetric(7) - close->width(), uiMetric(7));
    connect(button, &ClickableLabel::clicked, this, [this, i] { emit clickedIdx(i); });
    connect(button, &ImageButton::buttonClose, this, [this, i] { removeAt(i); });
    QListWidgetItem *row = item(i);
    if (QWidget *old = itemWidget(row))
        old->deleteLater();
    setItemWidget(row, button);
    qDebug() << "screenshots item added:" << i;
    const QPixmap pixmap = Globals::instance()->cacheManager()->pixmapAt(i);
    if (!pixmap.isNull())
        button->setCroppedThumbnailPixmaps(pixmap, thumbnailSize(), uiMetric(3), Qt::black);
}

void ScreenshotsView::load()
{
    auto *request = new GetDrawImageAPI(this);
    connect(request, &BaseAPI::finished, this, [this, request] { onListAnswered(request); });
    connect(request, &BaseAPI::error, request, &QObject::deleteLater);
    connect(request, &BaseAPI::authenticationError, request, &QObject::deleteLater);
    disconnectOnDestroy(request, "obj is not disconnect");
    enqueueApiRequest(request, maxRows);
}

void ScreenshotsView::onListAnswered(GetDrawImageAPI *request)
{
    request->deleteLater();
    clear();
    const QList<DrawScreenItem *> images = request->images().mid(0, maxRows);
    if (images.isEmpty())
        return;
    addOpenGalleryRow(images.size());
    CacheManager *cache = Globals::instance()->cacheManager();
    const QString token = Globals::instance()->options()->token().value();
    // A picture that lands after a push or a removal would overwrite another capture.
    const int changes = cache->changes();
    for (int i = 0; i < images.size(); ++i) {
        const DrawScreenItem e = *images.at(i);
        if (cache->isDatedItemAt(e.id, i)) {
            createItems(i);
            continue;
        }
        const QString url = GalleryEntries::pictureUrl(e.url, token);
        if (url.isEmpty())
            continue;
        const auto ready = [e, i, changes](const QPixmap &pixmap, const JpgExif &exif) {
            const JpgExif summary = summaryOr(exif, e.created);
            ImageDownloader::cacheExif(e.id, summary);
            CacheManager *cache = Globals::instance()->cacheManager();
            if (cache->changes() != changes) {
                qDebug() << "ScreenshotsView: picture" << e.id << "came after the cache changed";
                return;
            }
            cache->addPixmapToIndex(pixmap, e.id, i, summary);
            emit Globals::instance()->updateScreenshotsGallery(i);
        };
        const QPair<QPixmap, JpgExif> cached =
            Globals::instance()->imageDownloader()->getPixmapWithExif(url, this, ready);
        if (cached.first.isNull())
            continue;
        cache->addPixmapToIndex(cached.first, e.id, i, summaryOr(cached.second, e.created));
        createItems(i);
    }
}

void ScreenshotsView::removeAt(int i)
{
    CacheManager *cache = Globals::instance()->cacheManager();
    const QString name = cache->nameAt(i);
    cache->removeScreenShot(i);
    // The clicked thumbnail goes with the refill: after its click has been handled.
    QMetaObject::invokeMethod(this, &ScreenshotsView::fillFromCache, Qt::QueuedConnection);
    bool isId = false;
    name.toLongLong(&isId);
    if (!isId)
        return;
    auto *request = new DeleteImageAPI(this);
    connect(request, &BaseAPI::finished, this, [this, request] {
        load();
        request->deleteLater();
    });
    connect(request, &BaseAPI::error, request, &QObject::deleteLater);
    connect(request, &BaseAPI::authenticationError, request, &QObject::deleteLater);
    disconnectOnDestroy(request, "DeleteImageAPI obj not disconnected!");
    enqueueApiRequest(request, QStringList{name});
}
