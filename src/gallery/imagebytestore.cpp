#include "gallery/imagebytestore.h"

ImageByteStore::ImageByteStore(int budgetBytes) : m_cache(budgetBytes) {}

ImageByteStore &ImageByteStore::instance()
{
    static ImageByteStore store;
    return store;
}

bool ImageByteStore::find(const QString &url, QByteArray *out)
{
    const QByteArray *bytes = m_cache.object(url);
    if (!bytes)
        return false;
    if (out)
        *out = *bytes;
    return true;
}

void ImageByteStore::insert(const QString &url, const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > m_cache.maxCost()) {
        m_cache.remove(url);
        return;
    }
    m_cache.insert(url, new QByteArray(bytes), bytes.size());
}
