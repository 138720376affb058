#include "comments/commentpicturecache.h"

CommentPictureCache::CommentPictureCache(qint64 limitBytes) : m_limit(qMax<qint64>(0, limitBytes))
{
}

qint64 CommentPictureCache::pictureBytes(const QPixmap &picture)
{
    return qint64(picture.width()) * picture.height() * qMax(1, picture.depth()) / 8;
}

const QPixmap *CommentPictureCache::find(int row, int band)
{
    auto it = m_entries.find(key(row, band));
    if (it == m_entries.end())
        return nullptr;
    m_order.splice(m_order.end(), m_order, it->use);
    return &it->picture;
}

void CommentPictureCache::insert(int row, int band, const QPixmap &picture)
{
    const quint64 k = key(row, band);
    take(k);
    Entry entry;
    entry.picture = picture;
    entry.bytes = pictureBytes(picture);
    entry.use = m_order.insert(m_order.end(), k);
    m_entries.insert(k, entry);
    m_bytes += entry.bytes;
    ++m_bands[row];
    trim();
}

void CommentPictureCache::take(quint64 k)
{
    auto it = m_entries.find(k);
    if (it == m_entries.end())
        return;
    m_bytes -= it->bytes;
    m_order.erase(it->use);
    m_entries.erase(it);
    const int row = int(quint32(k >> 32));
    auto bands = m_bands.find(row);
    if (bands != m_bands.end() && --bands.value() <= 0)
        m_bands.erase(bands);
}

void CommentPictureCache::remove(int row)
{
    if (!m_bands.contains(row))
        return;
    QList<quint64> keys;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (int(quint32(it.key() >> 32)) == row)
            keys.append(it.key());
    }
    for (quint64 k : keys)
        take(k);
    m_bands.remove(row);
}

void CommentPictureCache::shiftRows(int first, int count)
{
    QHash<quint64, Entry> entries;
    entries.reserve(m_entries.size());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const int row = int(quint32(it.key() >> 32));
        const quint64 k = row >= first ? key(row + count, int(quint32(it.key()))) : it.key();
        *it->use = k;
        entries.insert(k, it.value());
    }
    m_entries = entries;
    QHash<int, int> bands;
    for (auto it = m_bands.cbegin(); it != m_bands.cend(); ++it)
        bands.insert(it.key() >= first ? it.key() + count : it.key(), it.value());
    m_bands = bands;
}

void CommentPictureCache::clear()
{
    m_entries.clear();
    m_order.clear();
    m_bands.clear();
    m_bytes = 0;
}

void CommentPictureCache::setLimit(qint64 bytes)
{
    m_limit = qMax<qint64>(0, bytes);
    trim();
}

void CommentPictureCache::trim()
{
    // The picture just made stays even when it alone is over the limit: it is on screen.
    while (m_bytes > m_limit && m_order.size() > 1) {
        const quint64 k = m_order.front();
        const int row = int(quint32(k >> 32));
        take(k);
        if (!m_bands.contains(row) && m_dropped)
            m_dropped(row);
    }
}

qint64 CommentPictureCache::largestBytes() const
{
    qint64 most = 0;
    for (const Entry &entry : m_entries)
        most = qMax(most, entry.bytes);
    return most;
}
