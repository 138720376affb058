#include "widgets/textbrowser.h"

#include "api/imagedownloader.h"
#include "app/globals.h"

// The one place where the browser meets the picture cache's download interface.

bool TextBrowser::isPictureQueued(const QString &url) const
{
    return Globals::instance()->imageDownloader()->isQueued(url);
}

QPixmap TextBrowser::requestPicture(const QString &url, std::function<void(const QPixmap &)> ready)
{
    // Bound to this browser: a download that ends after it is gone calls nothing.
    return Globals::instance()->imageDownloader()->getPixmap(url, this, std::move(ready));
}
