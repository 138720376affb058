#include "model/entitybase.h"

#include "model/imagesource.h"

#include <QPointer>

EntityBase::EntityBase(QObject *parent) : QObject(parent) {}

void EntityBase::setPixmap(const QString &url, QPixmap *target)
{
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
    *target = source->getPixmap(url, this, [self, target](const QPixmap &pixmap) {
        if (!self)
            return;
        *target = pixmap;
        emit self->dataUpdated();
    });
}
