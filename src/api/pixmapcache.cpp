#include "api/pixmapcache.h"

#include <limits>

namespace {
// QCache counts in int.
int clampCost(qint64 bytes)
{
    return int(qBound<qint64>(0, bytes, std::numeric_limits<int>::max()));
}
} // namespace

PixmapCache::PixmapCache(qint64 budgetBytes) : m_cache(clampCost(budgetBytes)) {}

bool PixmapCache::find(const QString &key, QPixmap *out)
{
    const QPixmap *entry = m_cache.object(key); // moves the entry to the front
    if (!entry)
        return false;
    if (entry->isNull()) {
        m_cache.remove(key);
        return false;
    }
    if (out)
        *out = *entry;
    return true;
}

void PixmapCache::insert(const QString &key, const QPixmap &pixmap)
{
    const qint64 bytes = pixelBytes(pixmap);
    if (bytes > m_cache.maxCost()) {
        m_cache.remove(key);
        return;
    }
    m_cache.insert(key, new QPixmap(pixmap), int(bytes));
}

bool PixmapCache::remove(const QString &key)
{
    return m_cache.remove(key);
}

void PixmapCache::clear()
{
    m_cache.clear();
}

void PixmapCache::setBudgetBytes(qint64 budgetBytes)
{
    m_cache.setMaxCost(clampCost(budgetBytes));
}

qint64 PixmapCache::pixelBytes(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return 0;
    return qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}
