#pragma once

#include <QString>
#include <QUrl>

// Process-wide constants of the service client. The API base URL and the socket
// server's address can be replaced once at start-up from "config.ini" ("api_url",
// "socket_url"); only https API addresses, or http to a loopback host, are taken.
namespace ApiConstants {

extern const QString serviceDateTimeFormat;  // "yyyy-MM-dd HH:mm:ss"
extern const QString fileNameDateTimeFormat; // "yyyy_MM_dd-HH_mm_ss"
extern const QString defaultLanguageCode;    // "en-US"

// The service's domain; its API and socket servers are hosts under it.
QString serviceDomain();
// The product's web name, as the comment of a saved picture names it.
QString webName();

// The service's web site ("https://<domain>"), without a trailing slash.
QString webSiteUrl();

// The API base URL, without a trailing slash ("https://.../v2").
QString apiUrl();
// Replaces the base URL; refused (false, unchanged) unless isAllowedApiUrl.
bool setApiUrl(const QString &url);
QString builtInApiUrl();
bool isAllowedApiUrl(const QUrl &url);
// https, or http to a loopback host: what may be fetched from an address given from outside.
bool isSecureOrLoopback(const QUrl &url);

// The socket server's address ("https://host[:port]"), without a trailing slash.
QString socketUrl();
// Replaces it; refused (false, unchanged) when it names no host.
bool setSocketUrl(const QString &url);
QString builtInSocketUrl();
// Scheme, host and port a socket connection to `address` is opened on: ws only
// for http:// to a loopback host, wss for everything else.
QUrl socketOrigin(const QString &address);

// Reads "api_url" and "socket_url" from "config.ini" in the data folder. A usable
// value, less one trailing "/", replaces the built-in one and is logged; an
// unusable one is logged and ignored. Returns true when anything was replaced.
bool readLocalConfig();

} // namespace ApiConstants
