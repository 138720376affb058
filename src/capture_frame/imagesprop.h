#pragma once

#include "api/jpgexif.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;

// A recent capture's properties: its file name (the service's id once uploaded)
// and the EXIF summary of its picture.
struct ImagesProp
{
    ImagesProp() = default;
    explicit ImagesProp(const QString &name) : name(name) {}
    ImagesProp(const QString &name, const JpgExif &exif)
        : name(name), software(exif.software), dateTime(exif.dateTimeOriginal)
    {
    }

    QString name;
    QString software;
    QDateTime dateTime;

    // Registers the meta-type "ImagesProp" and its data-stream operators.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(ImagesProp)

QDataStream &operator<<(QDataStream &out, const ImagesProp &prop);
QDataStream &operator>>(QDataStream &in, ImagesProp &prop);
QDebug operator<<(QDebug debug, const ImagesProp &prop);
