#pragma once

#include <QString>
#include <QUrl>

// Process-wide constants of the service client. The API base URL can be replaced
// once at start-up from "config.ini" ("api_url"); only https addresses, or http
// to a loopback host, are taken.
namespace ApiConstants {

extern const QString serviceDateTimeFormat;  // "yyyy-MM-dd HH:mm:ss"
extern const QString fileNameDateTimeFormat; // "yyyy_MM_dd-HH_mm_ss"
extern const QString defaultLanguageCode;    // "en-US"

// The API base URL, without a trailing slash ("https://.../v2").
QString apiUrl();
// Replaces the base URL; refused (false, unchanged) unless isAllowedApiUrl.
bool setApiUrl(const QString &url);
QString builtInApiUrl();
bool isAllowedApiUrl(const QUrl &url);

// Reads "api_url" from "config.ini" in the data folder. A usable value, less one
// trailing "/", becomes the base URL and is logged; an unusable one is logged
// and ignored. Returns true when the base URL was replaced.
bool readLocalConfig();

} // namespace ApiConstants
