#pragma once

struct AVBufferPool;
struct AVFrame;

// Copies of grabbed pictures in buffers of the recorder's own, made and written to once before
// they are needed. x11grab reads into shared buffers of its pool and adds one whenever all
// are held; the X server then faults in the new buffer's pages while it serves the grab,
// tens of milliseconds on a busy machine. A grab copied out at once gives its buffer back,
// so the device's pool stays at a buffer or two, and pictures waiting for the encoder hold
// ours. Used by the capture thread; the copies may be freed on any thread.
class GrabbedFramePool
{
public:
    // `prepared(bytes)`: how many buffers of a picture's bytes are made at the first copy.
    using PreparedCount = int (*)(long long bytes);
    explicit GrabbedFramePool(PreparedCount prepared);
    ~GrabbedFramePool();
    GrabbedFramePool(const GrabbedFramePool &) = delete;
    GrabbedFramePool &operator=(const GrabbedFramePool &) = delete;

    // A copy of `frame` in one of our buffers, or nullptr when none could be made (the
    // caller keeps the grabbed frame then).
    AVFrame *copy(const AVFrame *frame);
    // Buffers made so far for the current picture size.
    int madeBuffers() const { return m_made; }

private:
    bool prepare(int format, int width, int height);

    PreparedCount m_prepared;
    AVBufferPool *m_pool = nullptr;
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
    int m_made = 0;
};
