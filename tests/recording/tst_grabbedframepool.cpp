// Copies of grabbed pictures in the recorder's own buffers: the picture and its stamps
// survive the copy, the buffers are made once and reused, and a copy outlives its pool.
#include "recording/grabbedframepool.h"
#include "processrunner.h"

#include <QElapsedTimer>
#include <QtTest>
#include "testmain.h"

#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
// A picture with padded rows, as a device hands them out: every byte of a row says where it is.
AVFrame *grabbed(int format, int width, int height)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = 1234;
    av_frame_get_buffer(frame, 64);
    const int stride = frame->linesize[0];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x)
            frame->data[0][y * stride + x] = uint8_t(x < width * 4 ? (y * 7 + x) & 0xff : 0xee);
    return frame;
}

bool samePicture(const AVFrame *a, const AVFrame *b)
{
    for (int y = 0; y < a->height; ++y)
        if (memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0],
                   size_t(a->width) * 4) != 0)
            return false;
    return true;
}


// Every copy holds the picture; all are freed.
bool allHoldThePicture(const AVFrame *frame, std::vector<AVFrame *> &copies)
{
    bool same = true;
    for (AVFrame *&copy : copies) {
        same = same && copy && samePicture(frame, copy);
        av_frame_free(&copy);
    }
    copies.clear();
    return same;
}
} // namespace

class TestGrabbedFramePool : public QObject
{
    Q_OBJECT

private slots:
    void copiesThePictureAndItsStamps();
    void buffersAreMadeOnceAndReused();
    void aNewSizeMakesNewBuffers();
    void buffersMadeAhead();
    void warmedBeforeTheFirstPicture();
    void aPoolGoneWhileMakingAhead();
    void aCopyOutlivesItsPool();
    void nothingToCopy();
};

void TestGrabbedFramePool::copiesThePictureAndItsStamps()
{
    GrabbedFramePool pool;
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 37, 11);
    AVFrame *copy = pool.copy(frame);
    QVERIFY(copy);
    QCOMPARE(copy->format, int(AV_PIX_FMT_BGR0));
    QCOMPARE(copy->width, 37);
    QCOMPARE(copy->height, 11);
    QCOMPARE(copy->pts, qint64(1234));
    QVERIFY(frame->linesize[0] > 37 * 4);
    QVERIFY(copy->linesize[0] >= 37 * 4);
    QVERIFY(samePicture(frame, copy));
    // The copy is the only owner of its buffer: the encoder may paint on it.
    QVERIFY(av_frame_is_writable(copy));
    QVERIFY(copy->buf[0]->data != frame->buf[0]->data);
    av_frame_free(&frame);
    av_frame_free(&copy);
}

void TestGrabbedFramePool::buffersAreMadeOnceAndReused()
{
    GrabbedFramePool pool;
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 64, 48);
    std::vector<AVFrame *> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(pool.copy(frame));
    QCOMPARE(pool.madeBuffers(), 3);
    for (AVFrame *&copy : held)
        av_frame_free(&copy);
    held.clear();
    for (int round = 0; round < 5; ++round) {
        AVFrame *copy = pool.copy(frame);
        QVERIFY(samePicture(frame, copy));
        av_frame_free(&copy);
    }
    QCOMPARE(pool.madeBuffers(), 3);
    // More held than before: one more is made.
    for (int i = 0; i < 4; ++i)
        held.push_back(pool.copy(frame));
    QCOMPARE(pool.madeBuffers(), 4);
    QVERIFY(allHoldThePicture(frame, held));
    av_frame_free(&frame);
}

void TestGrabbedFramePool::aNewSizeMakesNewBuffers()
{
    GrabbedFramePool pool;
    AVFrame *small = grabbed(AV_PIX_FMT_BGR0, 16, 16);
    AVFrame *large = grabbed(AV_PIX_FMT_BGR0, 40, 30);
    AVFrame *first = pool.copy(small);
    AVFrame *second = pool.copy(large);
    QVERIFY(first && second);
    QCOMPARE(second->width, 40);
    QVERIFY(second->buf[0]->size >= size_t(40 * 30 * 4));
    QVERIFY(samePicture(small, first));
    QVERIFY(samePicture(large, second));
    QCOMPARE(pool.madeBuffers(), 1);
    for (AVFrame *f : {small, large, first, second})
        av_frame_free(&f);
}

void TestGrabbedFramePool::buffersMadeAhead()
{
    GrabbedFramePool pool([](long long bytes) { return bytes == 64 * 48 * 4 ? 5 : 0; });
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 64, 48);
    std::vector<AVFrame *> held{pool.copy(frame)};
    pool.waitForAhead();
    // The first copy may have come before the first block was written.
    const int unwritten = pool.unwrittenBuffers();
    QVERIFY2(unwritten <= 1, qPrintable(QString::number(unwritten)));
    for (int i = 0; i < 4; ++i)
        held.push_back(pool.copy(frame));
    QCOMPARE(pool.madeBuffers(), 5);
    QCOMPARE(pool.unwrittenBuffers(), unwritten);
    // Past what was written ahead, a copy makes its own.
    for (int i = 0; i < 2; ++i)
        held.push_back(pool.copy(frame));
    QCOMPARE(pool.madeBuffers(), 7);
    // One left over from the five written (when the first copy made its own) and one more,
    // or two.
    QCOMPARE(pool.unwrittenBuffers(), 2);
    QVERIFY(allHoldThePicture(frame, held));
    av_frame_free(&frame);
}

// A recording warms its pool at its start, from the size it asks of the device; a picture of
// another size has blocks of its own written.
void TestGrabbedFramePool::warmedBeforeTheFirstPicture()
{
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 64, 48);
    std::vector<AVFrame *> held;
    {
        GrabbedFramePool pool([](long long) { return 5; });
        pool.warm(64 * 48 * 4);
        pool.waitForAhead();
        for (int i = 0; i < 5; ++i)
            held.push_back(pool.copy(frame));
        QCOMPARE(pool.madeBuffers(), 5);
        QCOMPARE(pool.unwrittenBuffers(), 0);
    }
    {
        GrabbedFramePool pool([](long long) { return 5; });
        pool.warm(10 * 10 * 4);
        pool.waitForAhead();
        held.push_back(pool.copy(frame));
        pool.waitForAhead();
        for (int i = 0; i < 4; ++i)
            held.push_back(pool.copy(frame));
        QCOMPARE(pool.madeBuffers(), 5);
        QVERIFY(pool.unwrittenBuffers() <= 1);
    }
    QVERIFY(allHoldThePicture(frame, held));
    av_frame_free(&frame);
}

// Stopping a recording at once ends the making ahead: the pool waits at most for the buffer
// being made. Copies already made stay whole.
void TestGrabbedFramePool::aPoolGoneWhileMakingAhead()
{
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 1920, 1080);
    auto *pool = new GrabbedFramePool([](long long) { return 1000; });
    QElapsedTimer timer;
    timer.start();
    AVFrame *copy = pool->copy(frame);
    QVERIFY(copy);
    // The first copy made a buffer of its own or took one the thread wrote.
    const qint64 oneBuffer = timer.restart();
    delete pool;
    const qint64 stopping = timer.elapsed();
    // Without the stop it would make 1000 buffers of 8 MB, seconds of work. The stop waits
    // for the buffer being made, which a busy machine slows down as much as the first.
    QVERIFY2(stopping <= 20 * oneBuffer + scaledMs(250),
             qPrintable(QStringLiteral("%1 ms to stop, %2 ms for a buffer").arg(stopping).arg(oneBuffer)));
    QVERIFY(samePicture(frame, copy));
    av_frame_free(&copy);
    av_frame_free(&frame);
}

void TestGrabbedFramePool::aCopyOutlivesItsPool()
{
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 20, 10);
    AVFrame *copy = nullptr;
    {
        GrabbedFramePool pool;
        copy = pool.copy(frame);
    }
    QVERIFY(samePicture(frame, copy));
    av_frame_free(&copy);
    av_frame_free(&frame);
}

void TestGrabbedFramePool::nothingToCopy()
{
    GrabbedFramePool pool;
    QVERIFY(!pool.copy(nullptr));
    AVFrame *empty = av_frame_alloc();
    QVERIFY(!pool.copy(empty));
    empty->format = AV_PIX_FMT_NONE;
    empty->width = 10;
    empty->height = 10;
    QVERIFY(!pool.copy(empty));
    QCOMPARE(pool.madeBuffers(), 0);
    av_frame_free(&empty);
}

TAVO_TEST_MAIN(TestGrabbedFramePool)
#include "tst_grabbedframepool.moc"
