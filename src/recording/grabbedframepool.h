#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct AVBufferPool;
struct AVFrame;

// Copies of grabbed pictures in buffers of the recorder's own pool. x11grab reads into shared
// buffers of its pool and adds one whenever all are held; the X server then faults in the new
// buffer's pages while it serves the grab, tens of milliseconds on a busy machine. A grab
// copied out at once gives its buffer back, so the device's pool stays at a buffer or two,
// and pictures waiting for the encoder hold ours. Fresh memory is as slow to fault in here, so
// a thread of the pool's own writes the blocks a recording may hold before they are needed.
// Used by the capture thread; the copies may be freed on any thread.
class GrabbedFramePool
{
public:
    // `ahead(bytes)`: how many blocks for pictures of that many bytes are written ahead.
    using AheadCount = int (*)(long long bytes);
    explicit GrabbedFramePool(AheadCount ahead = nullptr);
    ~GrabbedFramePool();
    GrabbedFramePool(const GrabbedFramePool &) = delete;
    GrabbedFramePool &operator=(const GrabbedFramePool &) = delete;

    // Starts writing the blocks ahead for pictures of `bytes`, before the first one comes.
    void warm(long long bytes);
    // Makes ready for pictures like `frame`: the blocks ahead are written from now on, unless
    // they already are for pictures of its size.
    bool prepare(const AVFrame *frame);
    // A copy of `frame` in one of our buffers, or nullptr when none could be made (the
    // caller keeps the grabbed frame then).
    AVFrame *copy(const AVFrame *frame);
    // Buffers made so far for the current picture size, and those of them a copy had to
    // make from unwritten memory because no block written ahead was ready.
    int madeBuffers() const { return m_made; }
    int unwrittenBuffers() const { return m_unwritten; }
    // Waits until the blocks written ahead are ready (for tests).
    void waitForAhead();

    // Blocks written ahead, taken by the pool when it makes a buffer.
    struct Ahead
    {
        std::mutex mutex;
        std::vector<uint8_t *> blocks;
    };

private:
    bool prepare(int format, int width, int height);
    void stopAhead();

    AheadCount m_ahead;
    AVBufferPool *m_pool = nullptr;
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
    // The bytes of the pictures the blocks ahead are written for.
    long long m_aheadBytes = 0;
    std::atomic<int> m_made{0};
    std::atomic<int> m_unwritten{0};
    Ahead m_written;
    std::atomic<bool> m_stopAhead{false};
    std::thread m_aheadThread;
};
