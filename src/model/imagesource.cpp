#include "model/imagesource.h"

namespace {
ImageSource *g_source = nullptr;
}

ImageSource *ImageSource::current()
{
    return g_source;
}

void ImageSource::setCurrent(ImageSource *source)
{
    g_source = source;
}
