#pragma once

#include <QCache>
#include <QPixmap>
#include <QString>
#include <QStringList>

// A pixmap cache bounded by the bytes of pixel data it holds: when a new entry would
// pass the budget, the least recently used entries go first. A hit counts as a use.
// GUI thread only (QPixmap).
class PixmapCache
{
public:
    static constexpr qint64 defaultBudgetBytes = 51200LL * 1024;

    explicit PixmapCache(qint64 budgetBytes = defaultBudgetBytes);

    // Copies a non-null entry into out (when given) and makes it the most recent.
    // A null entry is removed and counts as a miss.
    bool find(const QString &key, QPixmap *out);
    // Inserts or replaces. A picture larger than the whole budget is not kept (and an
    // older entry under the key is dropped).
    void insert(const QString &key, const QPixmap &pixmap);
    bool remove(const QString &key);
    void clear();

    // Looks without counting a use.
    bool contains(const QString &key) const { return m_cache.contains(key); }
    int count() const { return m_cache.count(); }
    QStringList keys() const { return m_cache.keys(); }
    qint64 totalBytes() const { return m_cache.totalCost(); }
    qint64 budgetBytes() const { return m_cache.maxCost(); }
    void setBudgetBytes(qint64 budgetBytes);

    // What an entry costs: width x height x depth / 8.
    static qint64 pixelBytes(const QPixmap &pixmap);

private:
    QCache<QString, QPixmap> m_cache;
};
