#include "capture_frame/cachemanager.h"

#include "api/enqueueapirequest.h"
#include "api/imagedownloader.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/user.h"
#include "settings/options.h"

#include <QDebug>
#include <QTextDocument>
#include <QVariantList>

namespace {
constexpr int cacheType = 16;
const QString namePattern = QStringLiteral("tavo-screen-%1.%2");

QString userKey()
{
    return QString::number(Globals::instance()->options()->user()->id());
}

bool isServiceId(const QString &name)
{
    bool ok = false;
    name.toLongLong(&ok);
    return ok;
}

bool isDated(const QDateTime &date)
{
    return !date.isNull() && date.isValid();
}

QPixmap pixmapFrom(const QVariant &value)
{
    if (value.userType() == QMetaType::QPixmap)
        return value.value<QPixmap>();
    if (value.userType() == QMetaType::QImage)
        return QPixmap::fromImage(value.value<QImage>());
    return QPixmap();
}
} // namespace

CacheManager::CacheManager(QObject *parent) : QObject(parent)
{
    // The service's text comes just before the failure it explains.
    connect(&m_share, &ShareImageAPI::shareImageError, this,
            [this](const QString &message) { m_serviceMessage = message; });
    connect(&m_share, &BaseAPI::error, this, &CacheManager::onUploadFailed);
    connect(&m_share, &BaseAPI::authenticationError, this, &CacheManager::onUploadFailed);
    connect(&m_share, &BaseAPI::finished, this, &CacheManager::onShareImageFinished);
    // A failed upload answers its batch too, so the batch still ends.
    connect(&m_share, &BaseAPI::error, this, &CacheManager::onUploadAnswered);
    connect(&m_share, &BaseAPI::authenticationError, this, &CacheManager::onUploadAnswered);
    // An activation sent for a cleared list (a sign-out) answers nobody.
    connect(&m_activate, &BaseAPI::error, this, [this] {
        if (m_activateSession != m_session)
            return;
        emit shareApiError(QStringLiteral("ActivateLinkAPI error for link: ") + m_activate.hash());
    });
    connect(&m_activate, &BaseAPI::finished, this, [this] {
        if (m_activateSession != m_session) {
            qInfo() << "CacheManager: the activation of a link of a cleared list is ignored";
            return;
        }
        emit loadingFinished();
    });
}

CacheManager::~CacheManager() = default;

QString CacheManager::nameAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).prop.name : QString();
}

QPixmap CacheManager::pixmapAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).pixmap : QPixmap();
}

bool CacheManager::exifAt(int index, JpgExif &exif) const
{
    if (index < 0 || index >= m_entries.size())
        return false;
    const ImagesProp &prop = m_entries.at(index).prop;
    if (!isDated(prop.dateTime) || prop.software.isEmpty())
        return false;
    exif.software = prop.software;
    exif.dateTimeOriginal = prop.dateTime;
    return true;
}

void CacheManager::findDateByName(const QString &name, QDateTime &date) const
{
    for (const Entry &entry : m_entries) {
        if (entry.prop.name == name && isDated(entry.prop.dateTime)) {
            date = entry.prop.dateTime;
            return;
        }
    }
}

bool CacheManager::isDatedItemAt(const QString &name, int index) const
{
    return index >= 0 && index < m_entries.size() && m_entries.at(index).prop.name == name &&
           isDated(m_entries.at(index).prop.dateTime);
}

void CacheManager::insertDateKeys(QMap<QDateTime, QString> &map) const
{
    QDateTime now = m_clock();
    for (const Entry &entry : m_entries) {
        QDateTime key = entry.prop.dateTime;
        if (!isDated(key)) {
            now = now.addSecs(-1);
            key = now;
        }
        while (map.contains(key))
            key = key.addSecs(-1);
        map.insert(key, QString());
    }
}

// Captures of the same second get "-2", "-3" before the extension, so no two
// entries share a name and an upload's answer renames only its own capture.
QString CacheManager::newName()
{
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    int suffix = stamp == m_lastStamp ? m_lastSuffix + 1 : 1;
    const auto nameWith = [&stamp](int n) {
        return namePattern.arg(n == 1 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(n),
                               QStringLiteral("jpg"));
    };
    const auto taken = [this](const QString &name) {
        for (const Entry &entry : m_entries)
            if (entry.prop.name == name)
                return true;
        return false;
    };
    while (taken(nameWith(suffix)))
        ++suffix;
    m_lastStamp = stamp;
    m_lastSuffix = suffix;
    return nameWith(suffix);
}

void CacheManager::trim()
{
    while (m_entries.size() > maxEntries)
        m_entries.removeLast();
}

void CacheManager::push(const QPixmap &pixmap, const QRect &rect)
{
    if (pixmap.isNull()) {
        qWarning() << "CacheManager::push not added!" << pixmap.isNull();
        return;
    }
    qDebug() << "CacheManager::push()";
    m_entries.prepend(Entry{ImagesProp(newName()), pixmap.copy(rect)});
    ++m_changes;
    trim();
    saveCache();
}

void CacheManager::addPixmapToIndex(const QPixmap &pixmap, const QString &name, int index,
                                    const JpgExif &exif)
{
    if (index < 0 || pixmap.isNull()) {
        qWarning() << "CacheManager::addPixmapToIndex exif not added!" << pixmap.isNull() << index;
        return;
    }
    qDebug() << "CacheManager::addPixmapToIndex exif";
    // Positions past the list are filled with empty entries first, then cut again.
    const int limit = qMax(m_entries.size(), maxEntries + 1);
    if (index >= limit) {
        while (m_entries.size() < limit)
            m_entries.append(Entry());
    } else {
        while (m_entries.size() <= index)
            m_entries.append(Entry());
        m_entries[index] = Entry{ImagesProp(name, exif), pixmap};
    }
    trim();
    saveCache();
}

void CacheManager::removeScreenShot(int index)
{
    qDebug() << "CacheManager::removeScreenShot";
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries.removeAt(index);
    ++m_changes;
    saveCache();
}

void CacheManager::saveCache()
{
    QVariantList list;
    for (const Entry &entry : m_entries) {
        list << QVariant::fromValue(entry.prop);
        list << QVariant::fromValue(entry.pixmap);
    }
    qInfo() << "Saving cache...";
    CacheStorage::instance()->save(cacheType, list, userKey());
}

void CacheManager::loadCache()
{
    const QVariantList list = CacheStorage::instance()->getData(cacheType, userKey()).toList();
    m_entries.clear();
    ++m_changes;
    // Pairs of properties and picture; an unpaired last element is dropped.
    for (int i = 0; i + 1 < list.size() && m_entries.size() < maxEntries; i += 2) {
        const QVariant &first = list.at(i);
        Entry entry;
        if (first.userType() == qMetaTypeId<ImagesProp>())
            entry.prop = first.value<ImagesProp>();
        else
            entry.prop = ImagesProp(first.toString());
        entry.pixmap = pixmapFrom(list.at(i + 1));
        m_entries.append(entry);
    }
    qInfo() << "Cache loaded";
}

void CacheManager::upload(const Entry &entry, bool shared, int batch)
{
    const QString name = entry.prop.name;
    const QPixmap pixmap = entry.pixmap;
    // The batch is noted when the call goes out, so each answer is matched with the
    // call it answers, whatever waited in the queue before it.
    auto send = [this, name, pixmap, shared, batch] {
        m_serviceMessage.clear();
        m_sentBatch = batch;
        m_sentSession = m_session;
        m_share.setParams(name, pixmap, shared);
        m_share.sendRequest();
    };
    if (m_share.isBusy()) {
        qDebug() << m_share.metaObject()->className() << "is busy, queueing api call...";
        m_share.queueCall(send);
        return;
    }
    send();
}

// The session is noted when the call goes out, as for the uploads.
void CacheManager::activate(const QString &hash)
{
    auto send = [this, hash] {
        m_activateSession = m_session;
        m_activate.setParams(hash);
        m_activate.sendRequest();
    };
    if (m_activate.isBusy()) {
        m_activate.queueCall(send);
        return;
    }
    send();
}

void CacheManager::requestSharedLink()
{
    if (m_entries.isEmpty())
        return;
    qDebug() << "CacheManager::requestSharedLink" << m_entries.first().prop
             << m_entries.first().pixmap;
    upload(m_entries.first(), true, 0);
}

void CacheManager::requestPrivateLink()
{
    if (m_entries.isEmpty())
        return;
    qDebug() << "CacheManager::requestPrivateLink" << m_entries.first().prop
             << m_entries.first().pixmap;
    upload(m_entries.first(), false, 0);
}

bool CacheManager::uploadPendingItems()
{
    // A new batch replaces the last one: answers to the old one no longer count.
    ++m_batch;
    m_batchLeft = 0;
    for (const Entry &entry : m_entries) {
        if (isServiceId(entry.prop.name))
            continue;
        ++m_batchLeft;
        upload(entry, false, m_batch);
    }
    return true;
}

// Only a shared upload's failure is reported: private uploads are retried with the next
// batch, and a failure of an upload sent for a cleared list belongs to nobody.
void CacheManager::onUploadFailed()
{
    const QString message = m_serviceMessage;
    m_serviceMessage.clear();
    if (!m_share.isShared() || m_sentSession != m_session)
        return;
    emit shareApiError(shareFailureText(message, m_share.statusCode(), m_share.errorMessage()));
}

QString CacheManager::shareFailureText(const QString &serviceMessage, int status,
                                       const QString &networkText)
{
    // Outside text is shown as one short plain line, or not at all.
    const auto usable = [](const QString &text) {
        const QString line = text.simplified();
        return Qt::mightBeRichText(line) ? QString() : line.left(maxShownReason);
    };
    QString detail = usable(serviceMessage);
    if (detail.isEmpty() && status > 0)
        detail = tr("the service answered %1").arg(status);
    if (detail.isEmpty())
        detail = usable(networkText);
    return detail.isEmpty() ? tr("Sharing failed") : tr("Sharing failed: %1").arg(detail);
}

void CacheManager::onUploadAnswered()
{
    const int batch = m_sentBatch;
    m_sentBatch = 0;
    if (batch == 0 || batch != m_batch || m_batchLeft <= 0)
        return;
    if (--m_batchLeft == 0) {
        m_batchLeft = -1;
        emit reloadWebGallery();
    }
}

void CacheManager::clear()
{
    m_entries.clear();
    ++m_changes;
    m_share.clearQueue();
    m_activate.clearQueue();
    ++m_session;
    ++m_batch;
    m_batchLeft = -1;
}

void CacheManager::onShareImageFinished()
{
    if (m_sentSession != m_session) {
        qInfo() << "CacheManager: the answer to an upload of a cleared list is ignored";
        m_sentBatch = 0;
        return;
    }
    const int id = m_share.id();
    if (id != -1) {
        const QString idText = QString::number(id);
        if (m_share.fileName() != idText) {
            for (Entry &entry : m_entries) {
                if (entry.prop.name != m_share.fileName())
                    continue;
                entry.prop.name = idText;
                entry.prop.software = QStringLiteral("Tavo %1").arg(Globals::versionAndOs());
                entry.prop.dateTime = m_share.imageDate();
                ImageDownloader::cacheExif(idText,
                                           JpgExif{entry.prop.software, entry.prop.dateTime});
                break;
            }
        }
    }
    onUploadAnswered();
    if (m_share.isShared())
        activate(m_share.hash());
    emit Globals::instance()->screenGalleryUpdate(true);
}
