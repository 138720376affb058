#pragma once

#include "api/activatelinkapi.h"
#include "api/shareimageapi.h"
#include "capture_frame/imagesprop.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QRect>

#include <functional>

// The user's most recent captures, newest first, at most five, stored per user in
// the cache database; it uploads them privately or with a public link and renames
// an uploaded capture to the service's id.
class CacheManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 5;

    explicit CacheManager(QObject *parent = nullptr);
    ~CacheManager() override;

    int count() const { return m_entries.size(); }
    QString nameAt(int index) const;
    QPixmap pixmapAt(int index) const;
    QPixmap newestPixmap() const { return pixmapAt(0); }
    bool exifAt(int index, JpgExif &exif) const;
    void findDateByName(const QString &name, QDateTime &date) const;
    bool isDatedItemAt(const QString &name, int index) const;
    void insertDateKeys(QMap<QDateTime, QString> &map) const;
    QString link() const { return m_share.link(); }

    void push(const QPixmap &pixmap, const QRect &rect);
    void addPixmapToIndex(const QPixmap &pixmap, const QString &name, int index,
                          const JpgExif &exif);
    void removeScreenShot(int index);
    // Empties the list without storing it. Uploads still waiting are dropped and the
    // answer of the one on the wire changes nothing: they belong to the list that went.
    void clear();
    void saveCache();
    void loadCache();

    void requestSharedLink();
    void requestPrivateLink();
    bool uploadPendingItems();

    // Bumped by every push, removal, clearing and load: a change of the list's order
    // under whoever read it before.
    int changes() const { return m_changes; }
    // Uploads of the last uploadPendingItems still to be answered; -1 without a batch.
    int pendingUploads() const { return m_batchLeft; }
    // The local time the capture names are made from (tests give their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The message of a failed shared upload: the service's text, its status or the
    // connection's error, as one short plain line.
    static QString shareFailureText(const QString &serviceMessage, int status,
                                    const QString &networkText);

signals:
    // A shared upload or its link's activation failed.
    void shareApiError(const QString &error);
    void loadingFinished();
    void reloadWebGallery();

private:
    struct Entry
    {
        ImagesProp prop;
        QPixmap pixmap;
    };

    QString newName();
    void trim();
    void upload(const Entry &entry, bool shared, int batch);
    void activate(const QString &hash);
    void onShareImageFinished();
    void onUploadAnswered();
    void onUploadFailed();

    QList<Entry> m_entries;
    ShareImageAPI m_share;
    ActivateLinkAPI m_activate;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    // The batch of uploadPendingItems: its serial and the answers still to come.
    int m_batch = 0;
    int m_batchLeft = -1;
    // The batch of the upload on the wire (0: outside a batch).
    int m_sentBatch = 0;
    // Bumped by clear(); the upload on the wire was sent in m_sentSession.
    int m_session = 0;
    int m_sentSession = 0;
    // The session the link activation on the wire was sent in.
    int m_activateSession = 0;
    int m_changes = 0;
    // The service's text for the failing upload, until its failure is handled.
    QString m_serviceMessage;
    static constexpr int maxShownReason = 200;
    QString m_lastStamp;
    int m_lastSuffix = 1;
};
