#pragma once

#include <QHash>
#include <QPixmap>

#include <functional>
#include <list>

// The finished pictures of comment rows, by row number and band (a tall row is painted
// in bands; a short one is band 0). Bounded by bytes: the least recently drawn pictures go
// first, so the rows near the visible area stay.
class CommentPictureCache
{
public:
    static constexpr qint64 defaultLimitBytes = 16LL * 1024 * 1024;

    explicit CommentPictureCache(qint64 limitBytes = defaultLimitBytes);

    // The picture, marked as just used; null when there is none.
    const QPixmap *find(int row, int band = 0);
    bool contains(int row) const { return m_bands.contains(row); }
    bool contains(int row, int band) const { return m_entries.contains(key(row, band)); }
    void insert(int row, int band, const QPixmap &picture);
    void insert(int row, const QPixmap &picture) { insert(row, 0, picture); }
    // Drops every band of the row.
    void remove(int row);
    // Rows from `first` on move down by count (rows were inserted above them).
    void shiftRows(int first, int count);
    void clear();

    qint64 bytes() const { return m_bytes; }
    qint64 limit() const { return m_limit; }
    void setLimit(qint64 bytes);
    int count() const { return m_entries.size(); }
    qint64 largestBytes() const;
    // Told of each row whose last band was dropped to stay within the limit.
    void setRowDropped(std::function<void(int row)> dropped) { m_dropped = std::move(dropped); }

    static qint64 pictureBytes(const QPixmap &picture);

private:
    struct Entry
    {
        QPixmap picture;
        qint64 bytes = 0;
        std::list<quint64>::iterator use;
    };
    static quint64 key(int row, int band) { return (quint64(quint32(row)) << 32) | quint32(band); }
    void take(quint64 k);
    void trim();

    qint64 m_limit;
    qint64 m_bytes = 0;
    QHash<quint64, Entry> m_entries;
    // Least recently used first.
    std::list<quint64> m_order;
    // The number of bands kept per row.
    QHash<int, int> m_bands;
    std::function<void(int)> m_dropped;
};
