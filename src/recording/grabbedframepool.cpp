#include "recording/grabbedframepool.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {
// The pool hands out buffers through this, so it can count the ones it made.
struct PoolOwner
{
    int *made;
};

AVBufferRef *allocate(void *opaque, size_t size)
{
    auto *owner = static_cast<PoolOwner *>(opaque);
    AVBufferRef *buffer = av_buffer_alloc(size);
    if (buffer)
        ++*owner->made;
    return buffer;
}

void freeOwner(void *opaque)
{
    delete static_cast<PoolOwner *>(opaque);
}
} // namespace

GrabbedFramePool::GrabbedFramePool(PreparedCount prepared) : m_prepared(prepared) {}

GrabbedFramePool::~GrabbedFramePool()
{
    // Copies still held keep their buffers until they are freed.
    av_buffer_pool_uninit(&m_pool);
}

bool GrabbedFramePool::prepare(int format, int width, int height)
{
    if (m_pool && format == m_format && width == m_width && height == m_height)
        return true;
    av_buffer_pool_uninit(&m_pool);
    m_made = 0;
    const int bytes = av_image_get_buffer_size(AVPixelFormat(format), width, height, 1);
    if (bytes <= 0)
        return false;
    auto *owner = new PoolOwner{&m_made};
    m_pool = av_buffer_pool_init2(size_t(bytes), owner, allocate, freeOwner);
    if (!m_pool) {
        delete owner;
        return false;
    }
    m_format = format;
    m_width = width;
    m_height = height;
    // Written once now, so no copy of the recording faults in fresh pages.
    const int wanted = m_prepared ? m_prepared(bytes) : 1;
    std::vector<AVBufferRef *> held;
    for (int i = 0; i < wanted; ++i) {
        AVBufferRef *buffer = av_buffer_pool_get(m_pool);
        if (!buffer)
            break;
        memset(buffer->data, 0, buffer->size);
        held.push_back(buffer);
    }
    for (AVBufferRef *&buffer : held)
        av_buffer_unref(&buffer);
    return true;
}

AVFrame *GrabbedFramePool::copy(const AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        !prepare(frame->format, frame->width, frame->height))
        return nullptr;
    AVFrame *own = av_frame_alloc();
    if (!own)
        return nullptr;
    own->format = frame->format;
    own->width = frame->width;
    own->height = frame->height;
    own->buf[0] = av_buffer_pool_get(m_pool);
    if (!own->buf[0] ||
        av_image_fill_arrays(own->data, own->linesize, own->buf[0]->data,
                             AVPixelFormat(frame->format), frame->width, frame->height, 1) < 0 ||
        av_frame_copy(own, frame) < 0 || av_frame_copy_props(own, frame) < 0) {
        av_frame_free(&own);
        return nullptr;
    }
    return own;
}
