#include "capture_frame/imagesprop.h"

#include <QDataStream>
#include <QDebug>

void ImagesProp::registerMetaType()
{
    qRegisterMetaType<ImagesProp>("ImagesProp");
    qRegisterMetaTypeStreamOperators<ImagesProp>("ImagesProp");
}

QDataStream &operator<<(QDataStream &out, const ImagesProp &prop)
{
    return out << prop.name << prop.software << prop.dateTime;
}

QDataStream &operator>>(QDataStream &in, ImagesProp &prop)
{
    ImagesProp read;
    in >> read.name >> read.software >> read.dateTime;
    if (in.status() == QDataStream::Ok)
        prop = read;
    else
        prop = ImagesProp();
    return in;
}

QDebug operator<<(QDebug debug, const ImagesProp &prop)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ImagesProp(" << prop.name << ", " << prop.software << ", " << prop.dateTime
                    << ')';
    return debug;
}
