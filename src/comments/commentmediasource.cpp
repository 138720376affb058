#include "comments/commentmediasource.h"

#include "gallery/mediasource.h"
#include "widgets/linkpolicy.h"

#include <QDebug>
#include <QUrl>

namespace CommentMediaSource {

namespace {
// A service address longer than this is not one.
constexpr int maxSourceLength = 8192;

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}
} // namespace

bool isServiceMedia(const QString &source)
{
    if (source.isEmpty() || source.size() > maxSourceLength || source.trimmed() != source)
        return false;
    if (hasControlCharacter(QUrl::fromPercentEncoding(source.toUtf8())))
        return false;
    const QUrl url(source, QUrl::StrictMode);
    return url.isValid() && !url.isLocalFile() && LinkPolicy::isFetchablePicture(url) &&
           MediaSource::isAllowed(source);
}

void logRefused(const char *who, const QString &source)
{
    const int colon = source.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? source.left(qMin(colon, 32)) : QStringLiteral("none");
    qWarning().noquote() << who
                         << "media source refused, scheme:" << QUrl::toPercentEncoding(scheme);
}

} // namespace CommentMediaSource
