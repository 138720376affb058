#include "capture_frame/capturefilename.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Far more files than one minute can make; the search stops there.
constexpr int maxNumber = 100000;

QString numbered(const QString &prefix, int n, const QString &ext)
{
    const QString suffix = n == 1 ? QString() : QStringLiteral("_%1").arg(n);
    return QStringLiteral("%1%2.%3").arg(prefix, suffix, ext);
}

} // namespace

QString captureBaseNamePattern()
{
    return QStringLiteral("Tavo_[0-9]{4}_[0-9]{4}(?:_[1-9][0-9]*)?");
}

QString captureFilePath(const QString &dir, const QString &ext, const QDateTime &now)
{
    const QString base =
        QStringLiteral("Tavo_%1%2_%3%4")
            .arg(now.toString(QStringLiteral("dd")), now.toString(QStringLiteral("MM")),
                 now.toString(QStringLiteral("HH")), now.toString(QStringLiteral("mm")));
    const QString prefix = dir + QLatin1Char('/') + base;
    int n = 1;
    const QFileInfoList entries =
        QDir(dir).entryInfoList({QStringLiteral("*.") + ext}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        if (info.absoluteFilePath().contains(prefix))
            ++n;
    }
    while (n < maxNumber && QFileInfo::exists(numbered(prefix, n, ext)))
        ++n;
    return numbered(prefix, n, ext);
}
