// Buffer mode of the encoder: the rolling packet list and its write-out.
#include "recording/screenshotencoder.h"

#include "recording/recordingclock.h"

#include <QDebug>
#include <atomic>
#include <mutex>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
std::mutex g_limitMutex;
int g_packetLimit = 2000;
int g_packetCount = -1;
qint64 g_packetRateStart = 0;
qint64 g_recountWindowMs = 10000;
std::atomic<qint64> g_bytesTaken{0};
} // namespace

int ScreenshotEncoder::packetLimit()
{
    std::unique_lock<std::mutex> lock(g_limitMutex);
    return g_packetLimit;
}

qint64 ScreenshotEncoder::bufferedBytesTaken()
{
    return g_bytesTaken;
}

void ScreenshotEncoder::resetBufferLimits(int limit)
{
    std::unique_lock<std::mutex> lock(g_limitMutex);
    g_packetLimit = limit;
    g_packetCount = -1;
    g_packetRateStart = 0;
}

void ScreenshotEncoder::setRateWindowMs(qint64 ms)
{
    std::unique_lock<std::mutex> lock(g_limitMutex);
    g_recountWindowMs = ms > 0 ? ms : 10000;
}

int ScreenshotEncoder::bufferedPacketCount() const
{
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    return m_packets.size();
}

qint64 ScreenshotEncoder::bufferedBytes() const
{
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    qint64 bytes = 0;
    for (const AVPacket *packet : m_packets)
        bytes += packet->size;
    return bytes;
}

qint64 ScreenshotEncoder::bufferedPacketPts(int index) const
{
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    return index >= 0 && index < m_packets.size() ? m_packets.at(index)->pts : -1;
}

// Drops the oldest packet and the ones after it up to the next key packet.
void ScreenshotEncoder::dropOldestGroup()
{
    if (m_packets.isEmpty())
        return;
    AVPacket *oldest = m_packets.takeFirst();
    av_packet_free(&oldest);
    while (!m_packets.isEmpty() && !(m_packets.first()->flags & AV_PKT_FLAG_KEY)) {
        AVPacket *packet = m_packets.takeFirst();
        av_packet_free(&packet);
    }
}

void ScreenshotEncoder::takeBufferedPacket(AVPacket *packet)
{
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    if (!m_writingBuffered) {
        bool emitRestart = false;
        {
            std::unique_lock<std::mutex> limitLock(g_limitMutex);
            if (m_packets.size() > g_packetLimit)
                dropOldestGroup();
            const qint64 now = RecordingClock::now();
            if (g_packetCount == -1) {
                g_packetCount = 0;
                g_packetRateStart = now;
            }
            ++g_packetCount;
            if (now - g_packetRateStart > g_recountWindowMs) {
                g_packetRateStart = now;
                if (g_packetCount > 0) {
                    const int product = 13 * g_packetCount;
                    const int hundreds = int(std::trunc(product * 0.01));
                    g_packetLimit = qMax(100, hundreds * 100);
                    emitRestart = m_maxBufferedDts < packet->dts;
                }
                g_packetCount = 0;
            }
        }
        if (emitRestart)
            emit restart();
    }
    if (AVPacket *copy = av_packet_clone(packet)) {
        m_packets.append(copy);
        g_bytesTaken += copy->size;
    }
    av_packet_unref(packet);
}

bool ScreenshotEncoder::writeBufferedPackets()
{
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    if (m_packets.isEmpty())
        return false;
    m_writingBuffered = true;
    int key = 0;
    while (key < m_packets.size() && !(m_packets.at(key)->flags & AV_PKT_FLAG_KEY))
        ++key;
    if (m_packets.size() - key <= 9 || !m_formatContext) {
        m_writingBuffered = false;
        return false;
    }
    // The encoder thread waits on the lock meanwhile, so the list holds still.
    const qint64 base = m_packets.at(key)->pts;
    // The last packet written lasts to the end of the latest frame, or the file's edit
    // list cuts the frames shown after it.
    const qint64 frameTicks =
        av_rescale_q(1, AVRational{1, qMax(1, m_fps)}, m_videoStream->time_base);
    qint64 end = 0;
    for (int i = key; i < m_packets.size(); ++i) {
        AVPacket *packet = m_packets.at(i);
        if (packet->duration <= 0)
            packet->duration = frameTicks;
        end = qMax<qint64>(end, packet->pts + packet->duration);
    }
    AVPacket *last = m_packets.last();
    last->duration = qMax<qint64>(last->duration, end - last->pts);
    std::unique_lock<std::mutex> muxLock(m_muxMutex);
    for (int i = key; i < m_packets.size(); ++i) {
        AVPacket *packet = m_packets.at(i);
        packet->pts -= base;
        packet->dts -= base;
        av_interleaved_write_frame(m_formatContext, packet);
    }
    avio_flush(m_formatContext->pb);
    return true;
}
