#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// The one redaction of texts bound for the log: URLs, bodies, error strings.
// Values of the query items "access_token" and "token" (also percent-encoded,
// as in a URL inside another URL), JSON members of those names and the user
// info of URLs are replaced by "***".
namespace LogRedaction {

QString redacted(const QString &text);
QByteArray redacted(const QByteArray &text);
QString loggableUrl(const QUrl &url);

} // namespace LogRedaction
