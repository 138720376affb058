#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

struct DrawScreenItem;

// What the gallery window lists, without widgets: the local videos of the recordings
// folder, the merged list of both kinds, pages of it and the texts built from it.
namespace GalleryEntries {

// The most files of the recordings folder looked at.
constexpr int maxVideoFiles = 10000;

struct Entry
{
    QString id;  // the service's id of a screenshot; "-1" for a local video
    QString url; // the picture's URL, or the video's full path
    QDateTime created;
    bool isVideo() const { return id == QLatin1String("-1"); }
};

// The date the program's recorders put in a video's name: "contiuous_DDMM_hhmm_s.mp4"
// (to the second) and "Tavo_DDMM_hhmm.mp4" (to the minute), in the given year. Invalid for
// any other name.
QDateTime dateFromName(const QString &fileName, int year);

// The "*.mp4" files of dir, one entry per file, oldest first (equal dates by path): dated
// by their name, else by their modification time. A file whose name Qt cannot write is
// listed by a link to it (NativeVideoNames). Empty for a folder that does not exist.
QList<Entry> scanVideos(const QString &dir, const QDate &today = QDate::currentDate());

// Screenshots and videos in one list, newest first; entries of one date keep both kinds
// (screenshots before videos, each kind in its own order). Undated entries come last.
QList<Entry> mergeNewestFirst(const QList<Entry> &screenshots, const QList<Entry> &videos);

// The slice of page (from 1) of a list, perPage entries long.
QList<Entry> page(const QList<Entry> &entries, int page, int perPage);

// The key of a video's thumbnail in the picture cache: its path and modification time, so
// a file replaced under the same name gets a new thumbnail.
QString videoThumbnailKey(const QString &path);

// The full address of a screenshot: its URL with the token as a percent-encoded
// "access_token" query item. Such an address is never logged.
QString pictureUrl(const QString &url, const QString &token);

// "Delete a screenshot?", "Delete 3 videos?"... after the mode shown (0 screenshots,
// 1 videos, 2 both), not after what is selected.
QString deleteQuestion(int mode, int count);

} // namespace GalleryEntries
