#include "widgets/linkpolicy.h"

#include "api/apiconstants.h"

#include <QDesktopServices>
#include <QLoggingCategory>

namespace {

std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> fn;
    return fn;
}

} // namespace

namespace LinkPolicy {

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool isFetchablePicture(const QUrl &url)
{
    return ApiConstants::isSecureOrLoopback(url);
}

bool openLink(const QUrl &url)
{
    if (!isOpenableLink(url)) {
        // Only the scheme: the rest may carry anything.
        qWarning().noquote() << "link not opened, scheme:" << url.scheme().left(32);
        return false;
    }
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setLinkOpener(std::function<bool(const QUrl &)> fn)
{
    opener() = std::move(fn);
}

} // namespace LinkPolicy
