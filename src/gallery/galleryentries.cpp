#include "gallery/galleryentries.h"

#include "gallery/nativevideonames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace GalleryEntries {

namespace {
// Two digits at pos of text as a number, -1 when they are not two digits.
int twoDigits(const QString &text, int pos)
{
    if (pos < 0 || pos + 2 > text.size() || !text.at(pos).isDigit() || !text.at(pos + 1).isDigit())
        return -1;
    return text.midRef(pos, 2).toInt();
}

bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Newest first; undated last; ties keep the order they came in (stable sort).
bool newerFirst(const Entry &a, const Entry &b)
{
    if (a.created.isValid() != b.created.isValid())
        return a.created.isValid();
    return a.created > b.created;
}
} // namespace

QDateTime dateFromName(const QString &fileName, int year)
{
    QString rest = fileName;
    if (!rest.endsWith(QLatin1String(".mp4")))
        return QDateTime();
    rest.chop(4);
    bool continuous = false;
    if (rest.startsWith(QLatin1String("contiuous_"))) {
        rest.remove(0, 10);
        continuous = true;
    } else if (rest.startsWith(QLatin1String("Tavo_"))) {
        rest.remove(0, 5);
    } else {
        return QDateTime();
    }
    const QStringList parts = rest.split(QLatin1Char('_'));
    if (parts.size() != (continuous ? 3 : 2))
        return QDateTime();
    if (parts[0].size() != 4 || parts[1].size() != 4 || !allDigits(parts[0]) ||
        !allDigits(parts[1]))
        return QDateTime();
    int second = 0;
    if (continuous) {
        if (parts[2].size() > 2 || !allDigits(parts[2]))
            return QDateTime();
        second = parts[2].toInt();
    }
    const QDate date(year, twoDigits(parts[0], 2), twoDigits(parts[0], 0));
    const QTime time(twoDigits(parts[1], 0), twoDigits(parts[1], 2), second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QList<Entry> scanVideos(const QString &dir, const QDate &today)
{
    QList<Entry> videos;
    if (dir.isEmpty())
        return videos;
    const QDir folder(dir);
    if (!folder.exists())
        return videos;
    const QString prefix = folder.canonicalPath() + QLatin1Char('/');
    QFileInfoList files = folder.entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
    if (files.size() > maxVideoFiles)
        files = files.mid(0, maxVideoFiles);
    for (const QFileInfo &file : qAsConst(files)) {
        QDateTime date = dateFromName(file.fileName(), today.year());
        if (!date.isValid())
            date = file.lastModified();
        videos.append({QStringLiteral("-1"), prefix + file.fileName(), date});
    }
    // Names Qt cannot write are reached through links of the program's own.
    const QByteArray nativeDir = QFile::encodeName(folder.canonicalPath()) + '/';
    const QList<QByteArray> unnamable =
        NativeVideoNames::unnamableVideos(folder.path(), maxVideoFiles - videos.size());
    for (const QByteArray &name : unnamable) {
        const QString link = NativeVideoNames::linkFor(nativeDir + name);
        if (!link.isEmpty())
            videos.append({QStringLiteral("-1"), link, QFileInfo(link).lastModified()});
    }
    std::stable_sort(videos.begin(), videos.end(), [](const Entry &a, const Entry &b) {
        if (a.created != b.created)
            return a.created < b.created;
        return a.url < b.url;
    });
    return videos;
}

QList<Entry> mergeNewestFirst(const QList<Entry> &screenshots, const QList<Entry> &videos)
{
    QList<Entry> merged = screenshots;
    merged.append(videos);
    std::stable_sort(merged.begin(), merged.end(), newerFirst);
    return merged;
}

QList<Entry> page(const QList<Entry> &entries, int page, int perPage)
{
    if (page < 1 || perPage < 1)
        return {};
    const qint64 first = qint64(page - 1) * perPage;
    if (first >= entries.size())
        return {};
    return entries.mid(int(first), perPage);
}

QString videoThumbnailKey(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return path + QStringLiteral("\n") +
           QString::number(modified.isValid() ? modified.toMSecsSinceEpoch() : -1);
}

QString pictureUrl(const QString &url, const QString &token)
{
    QUrl full(url);
    if (!full.isValid() || url.isEmpty())
        return QString();
    QString query = full.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QLatin1String("access_token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    full.setQuery(query, QUrl::StrictMode);
    return full.toString(QUrl::FullyEncoded);
}

QString deleteQuestion(int mode, int count)
{
    static const char *const one[] = {"screenshot", "video", "element"};
    static const char *const many[] = {"screenshots", "videos", "elements"};
    const int kind = mode >= 0 && mode <= 2 ? mode : 2;
    if (count == 1)
        return QStringLiteral("Delete a %1?").arg(QLatin1String(one[kind]));
    return QStringLiteral("Delete %1 %2?").arg(count).arg(QLatin1String(many[kind]));
}

} // namespace GalleryEntries
