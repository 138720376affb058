#pragma once

#include "model/imagesource.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

// An image cache whose downloads finish when the test says so.
class FakeImageSource : public ImageSource
{
public:
    FakeImageSource() { ImageSource::setCurrent(this); }
    ~FakeImageSource() override { ImageSource::setCurrent(nullptr); }

    QPixmap getPixmap(const QString &url, QObject *context, Ready ready) override
    {
        requested.append(url);
        if (cache.contains(url))
            return cache.value(url);
        pending.append({url, QPointer<QObject>(context), std::move(ready)});
        return QPixmap();
    }
    void cachePixmap(const QString &url, const QPixmap &pixmap) override
    {
        cache.insert(url, pixmap);
    }

    // Delivers the picture of every waiting download of `url`; a careful cache
    // skips contexts that are gone, a careless one calls them anyway.
    void deliver(const QString &url, const QPixmap &pixmap, bool skipGoneContexts = true)
    {
        cache.insert(url, pixmap);
        for (int i = pending.size() - 1; i >= 0; --i) {
            if (pending.at(i).url != url)
                continue;
            const Pending p = pending.takeAt(i);
            if (p.context || !skipGoneContexts)
                p.ready(pixmap);
        }
    }

    struct Pending
    {
        QString url;
        QPointer<QObject> context;
        Ready ready;
    };
    QHash<QString, QPixmap> cache;
    QList<Pending> pending;
    QStringList requested;
};

inline QPixmap solidPixmap(const QColor &color, int side = 4)
{
    QPixmap p(side, side);
    p.fill(color);
    return p;
}

// A stored form with every picture replaced by its pixels, so that two forms
// compare by content (variants of pictures do not compare by value).
inline QVariant comparableForm(const QVariant &v)
{
    if (v.userType() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.userType() == QMetaType::QVariantMap) {
        QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = comparableForm(it.value());
        return m;
    }
    if (v.userType() == QMetaType::QVariantList) {
        QVariantList l = v.toList();
        for (QVariant &e : l)
            e = comparableForm(e);
        return l;
    }
    return v;
}
