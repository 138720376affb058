#pragma once

#include <QUrl>

#include <functional>

// Which addresses from outside may be opened or fetched.
namespace LinkPolicy {

// http, https and mailto.
bool isOpenableLink(const QUrl &url);
// https, or http to a loopback host.
bool isFetchablePicture(const QUrl &url);
// Hands an openable link to the desktop (or to the opener a test set); anything else is
// logged and ignored. True when the link was handed on.
bool openLink(const QUrl &url);
// Replaces the desktop opener; an empty function restores it.
void setLinkOpener(std::function<bool(const QUrl &)> opener);

} // namespace LinkPolicy
