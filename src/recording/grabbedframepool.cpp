#include "recording/grabbedframepool.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {
// Blocks of a huge page or more start on a 2 MB boundary and ask for huge pages: a picture's
// pages then fault in a few at a time. Smaller ones are left to the allocator.
constexpr size_t hugePage = size_t(2) << 20;

uint8_t *newBlock(size_t size)
{
    const bool huge = size >= hugePage;
    const size_t rounded = huge ? (size + hugePage - 1) / hugePage * hugePage : size;
    void *data = nullptr;
    if (posix_memalign(&data, huge ? hugePage : 64, rounded) != 0)
        return nullptr;
    if (huge)
        madvise(data, rounded, MADV_HUGEPAGE);
    return static_cast<uint8_t *>(data);
}

void freeBlock(void *, uint8_t *data)
{
    free(data);
}

struct PoolState
{
    GrabbedFramePool::Ahead *written;
    std::atomic<int> *made;
    std::atomic<int> *unwritten;
};

// The pool makes a buffer when none is free: from a block written ahead when one is ready.
AVBufferRef *allocate(void *opaque, size_t size)
{
    auto *state = static_cast<PoolState *>(opaque);
    uint8_t *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(state->written->mutex);
        if (!state->written->blocks.empty()) {
            data = state->written->blocks.back();
            state->written->blocks.pop_back();
        }
    }
    const bool unwritten = !data;
    if (unwritten)
        data = newBlock(size);
    if (!data)
        return nullptr;
    AVBufferRef *buffer = av_buffer_create(data, size, freeBlock, nullptr, 0);
    if (!buffer) {
        free(data);
        return nullptr;
    }
    ++*state->made;
    if (unwritten)
        ++*state->unwritten;
    return buffer;
}

void freeState(void *opaque)
{
    delete static_cast<PoolState *>(opaque);
}
} // namespace

GrabbedFramePool::GrabbedFramePool(AheadCount ahead) : m_ahead(ahead) {}

GrabbedFramePool::~GrabbedFramePool()
{
    stopAhead();
    // Copies still held keep their buffers until they are freed.
    av_buffer_pool_uninit(&m_pool);
}

void GrabbedFramePool::stopAhead()
{
    m_stopAhead = true;
    if (m_aheadThread.joinable())
        m_aheadThread.join();
    m_stopAhead = false;
    m_aheadBytes = 0;
    std::lock_guard<std::mutex> lock(m_written.mutex);
    for (uint8_t *block : m_written.blocks)
        free(block);
    m_written.blocks.clear();
}

void GrabbedFramePool::waitForAhead()
{
    if (m_aheadThread.joinable())
        m_aheadThread.join();
}

void GrabbedFramePool::warm(long long bytes)
{
    if (bytes == m_aheadBytes)
        return;
    stopAhead();
    m_aheadBytes = bytes;
    const int ahead = m_ahead && bytes > 0 ? m_ahead(bytes) : 0;
    if (ahead <= 0)
        return;
    m_aheadThread = std::thread([this, ahead, bytes] {
        for (int i = 0; i < ahead && !m_stopAhead; ++i) {
            uint8_t *block = newBlock(size_t(bytes));
            if (!block)
                break;
            memset(block, 0, size_t(bytes));
            std::lock_guard<std::mutex> lock(m_written.mutex);
            m_written.blocks.push_back(block);
        }
    });
}

bool GrabbedFramePool::prepare(int format, int width, int height)
{
    if (m_pool && format == m_format && width == m_width && height == m_height)
        return true;
    av_buffer_pool_uninit(&m_pool);
    m_made = 0;
    m_unwritten = 0;
    const int bytes = av_image_get_buffer_size(AVPixelFormat(format), width, height, 1);
    if (bytes <= 0)
        return false;
    // Blocks written for pictures of another size are of no use.
    warm(bytes);
    auto *state = new PoolState{&m_written, &m_made, &m_unwritten};
    m_pool = av_buffer_pool_init2(size_t(bytes), state, allocate, freeState);
    if (!m_pool) {
        delete state;
        return false;
    }
    m_format = format;
    m_width = width;
    m_height = height;
    return true;
}

bool GrabbedFramePool::prepare(const AVFrame *frame)
{
    return frame && frame->width > 0 && frame->height > 0 &&
           prepare(frame->format, frame->width, frame->height);
}

AVFrame *GrabbedFramePool::copy(const AVFrame *frame)
{
    if (!prepare(frame))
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
