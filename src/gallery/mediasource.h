#pragma once

#include <QString>
#include <QUrl>

// Which media sources may reach the player: https URLs, http URLs to a loopback host,
// and local files. Anything else (other schemes, GStreamer pipeline descriptions) is
// refused before the player sees it.
namespace MediaSource {

// The URL the player is given for source, or an empty URL when source is refused.
QUrl playableUrl(const QString &source);
inline bool isAllowed(const QString &source)
{
    return !playableUrl(source).isEmpty();
}

} // namespace MediaSource
