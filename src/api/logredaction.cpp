#include "api/logredaction.h"

#include <QRegularExpression>
#include <QUrl>

namespace LogRedaction {

namespace {
const QString kMask = QStringLiteral("***");

// A name is matched whole: at the start, after a character that cannot be part
// of a key, or after an encoded "?" or "&".
const QString kName = QStringLiteral("(?:(?<=%3f)|(?<=%26)|(?<![a-z0-9_.~%-]))((?:access_)?token)");

const QRegularExpression &plainQueryValue()
{
    static const QRegularExpression re(kName + QStringLiteral("=[^&#\\s\"'<>\\\\]*"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Inside an encoded URL "%26" ends the value.
const QRegularExpression &encodedQueryValue()
{
    static const QRegularExpression re(kName + QStringLiteral("%3d(?:[^&#\\s\"'<>\\\\%]|%(?!26))*"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &jsonMember()
{
    static const QRegularExpression re(
        QStringLiteral("\"((?:access_)?token)\"\\s*:\\s*\"(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &userInfo()
{
    static const QRegularExpression re(QStringLiteral("://[^/?#\\s@\"'<>]*@"));
    return re;
}

bool mayHoldSecret(const QString &text)
{
    return text.contains(QLatin1String("token"), Qt::CaseInsensitive) ||
           text.contains(QLatin1Char('@'));
}
} // namespace

QString redacted(const QString &text)
{
    if (!mayHoldSecret(text))
        return text;
    QString out = text;
    out.replace(plainQueryValue(), QStringLiteral("\\1=") + kMask);
    out.replace(encodedQueryValue(), QStringLiteral("\\1%3D") + kMask);
    out.replace(jsonMember(), QStringLiteral("\"\\1\":\"") + kMask + QLatin1Char('"'));
    out.replace(userInfo(), QStringLiteral("://"));
    return out;
}

QByteArray redacted(const QByteArray &text)
{
    const QString decoded = QString::fromUtf8(text);
    if (!mayHoldSecret(decoded))
        return text;
    return redacted(decoded).toUtf8();
}

QString loggableUrl(const QUrl &url)
{
    // Encoded, so no blank or quote inside a value can end it early.
    return redacted(url.toString(QUrl::FullyEncoded));
}

} // namespace LogRedaction
