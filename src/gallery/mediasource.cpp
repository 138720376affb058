#include "gallery/mediasource.h"

#include "widgets/linkpolicy.h"

#include <QFileInfo>

namespace MediaSource {

QUrl playableUrl(const QString &source)
{
    const QString trimmed = source.trimmed();
    if (trimmed.isEmpty() || trimmed != source)
        return QUrl();
    if (source.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath());
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid())
        return QUrl();
    if (url.isLocalFile() && url.host().isEmpty() && url.toLocalFile().startsWith('/'))
        return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    if (LinkPolicy::isFetchablePicture(url) && !url.host().isEmpty())
        return url;
    return QUrl();
}

} // namespace MediaSource
