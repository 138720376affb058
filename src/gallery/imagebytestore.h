#pragma once

#include <QByteArray>
#include <QCache>
#include <QString>

// The bytes downloaded for pictures shown full screen, by URL: a later viewer of the same
// URL shows them without a download, and a save writes them unchanged. Bounded by size;
// the least recently used entries go first. GUI thread only.
class ImageByteStore
{
public:
    static constexpr int defaultBudgetBytes = 64 * 1024 * 1024;

    explicit ImageByteStore(int budgetBytes = defaultBudgetBytes);

    // The process-wide store of the picture viewers.
    static ImageByteStore &instance();

    // Copies the bytes into out and makes the entry the most recent.
    bool find(const QString &url, QByteArray *out);
    // Inserts or replaces; bytes larger than the whole budget are not kept (an older entry
    // under the URL is dropped). Empty bytes are not kept.
    void insert(const QString &url, const QByteArray &bytes);
    void remove(const QString &url) { m_cache.remove(url); }
    void clear() { m_cache.clear(); }

    bool contains(const QString &url) const { return m_cache.contains(url); }
    int count() const { return m_cache.count(); }
    qint64 totalBytes() const { return m_cache.totalCost(); }
    int budgetBytes() const { return m_cache.maxCost(); }

private:
    QCache<QString, QByteArray> m_cache;
};
