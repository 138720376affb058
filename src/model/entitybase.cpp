#include "model/entitybase.h"

#include "model/imagesource.h"

#include <QPointer>

EntityBase::EntityBase(QObject *parent) : QObject(parent) {}

void EntityBase::setPixmap(const QString &url, QPixmap *target)
{
    // Only the latest load of a picture member writes it: a slow download of an
    // address it held before must not bring the old picture back.
    const quint64 load = ++m_pixmapLoads[target];
    if (url.isEmpty()) {
        *target = QPixmap();
        emit dataUpdated();
        return;
    }
    ImageSource *source = ImageSource::current();
    if (!source) {
        *target = QPixmap();
        return;
    }
    QPointer<EntityBase> self(this);
    *target = source->getPixmap(url, this, [self, target, load](const QPixmap &pixmap) {
        if (!self || self->m_pixmapLoads.value(target) != load)
            return;
        *target = pixmap;
        emit self->dataUpdated();
    });
}
