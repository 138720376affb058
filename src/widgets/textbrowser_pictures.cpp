#include "widgets/textbrowser.h"

#include "api/imagedownloader.h"

// The one place where the browser meets the picture cache's download interface.

bool TextBrowser::isPictureQueued(const QString &) const
{
    return false;
}

QPixmap TextBrowser::requestPicture(const QString &url, std::function<void(const QPixmap &)>)
{
    QPixmap cached;
    ImageDownloader::cachedPixmap(url, &cached);
    return cached;
}
