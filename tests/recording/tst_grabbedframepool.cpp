// Copies of grabbed pictures in the recorder's own buffers: the picture and its stamps
// survive the copy, the buffers are made once and reused, and a copy outlives its pool.
#include "recording/grabbedframepool.h"

#include <QtTest>
#include "testmain.h"

#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {
// A picture with padded rows, as a device hands them out: every byte of a row says where it is.
AVFrame *grabbed(int format, int width, int height, int stride)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = 1234;
    frame->buf[0] = av_buffer_alloc(size_t(stride) * height);
    frame->data[0] = frame->buf[0]->data;
    frame->linesize[0] = stride;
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

int threeBuffers(long long)
{
    return 3;
}
} // namespace

class TestGrabbedFramePool : public QObject
{
    Q_OBJECT

private slots:
    void copiesThePictureAndItsStamps();
    void buffersAreMadeOnceAndReused();
    void aNewSizeMakesNewBuffers();
    void aCopyOutlivesItsPool();
    void nothingToCopy();
};

void TestGrabbedFramePool::copiesThePictureAndItsStamps()
{
    GrabbedFramePool pool(&threeBuffers);
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 37, 11, 37 * 4 + 24);
    AVFrame *copy = pool.copy(frame);
    QVERIFY(copy);
    QCOMPARE(copy->format, int(AV_PIX_FMT_BGR0));
    QCOMPARE(copy->width, 37);
    QCOMPARE(copy->height, 11);
    QCOMPARE(copy->pts, qint64(1234));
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
    GrabbedFramePool pool(&threeBuffers);
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 64, 48, 64 * 4);
    std::vector<AVFrame *> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(pool.copy(frame));
    // Made at the first copy, before they were needed.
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
    // More held than prepared: one more is made.
    for (int i = 0; i < 4; ++i)
        held.push_back(pool.copy(frame));
    QCOMPARE(pool.madeBuffers(), 4);
    for (AVFrame *&copy : held) {
        QVERIFY(samePicture(frame, copy));
        av_frame_free(&copy);
    }
    av_frame_free(&frame);
}

void TestGrabbedFramePool::aNewSizeMakesNewBuffers()
{
    GrabbedFramePool pool(&threeBuffers);
    AVFrame *small = grabbed(AV_PIX_FMT_BGR0, 16, 16, 64);
    AVFrame *large = grabbed(AV_PIX_FMT_BGR0, 40, 30, 160);
    AVFrame *first = pool.copy(small);
    AVFrame *second = pool.copy(large);
    QVERIFY(first && second);
    QCOMPARE(second->width, 40);
    QVERIFY(second->buf[0]->size >= size_t(40 * 30 * 4));
    QVERIFY(samePicture(small, first));
    QVERIFY(samePicture(large, second));
    QCOMPARE(pool.madeBuffers(), 3);
    for (AVFrame *f : {small, large, first, second})
        av_frame_free(&f);
}

void TestGrabbedFramePool::aCopyOutlivesItsPool()
{
    AVFrame *frame = grabbed(AV_PIX_FMT_BGR0, 20, 10, 80);
    AVFrame *copy = nullptr;
    {
        GrabbedFramePool pool(&threeBuffers);
        copy = pool.copy(frame);
    }
    QVERIFY(samePicture(frame, copy));
    av_frame_free(&copy);
    av_frame_free(&frame);
}

void TestGrabbedFramePool::nothingToCopy()
{
    GrabbedFramePool pool(&threeBuffers);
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
