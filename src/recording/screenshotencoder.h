#pragma once

#include <QAudioDeviceInfo>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThread>
#include <mutex>

#include <atomic>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Turns timestamped screen images into an H.264 MP4 (with an AAC track from the
// microphone when the settings ask for it). Lives on an encoder thread of its
// recorder; frames and the stop arrive through its own signals.
//
// Direct mode writes every packet at once. Buffer mode keeps the encoded packets in
// a rolling list (about the last 130 s) until writeBufferedPackets writes them out.
class ScreenshotEncoder : public QObject
{
    Q_OBJECT

public:
    // A start failure that has no FFmpeg result of its own (the converter).
    static constexpr int converterErrorCode = -0x53575331;

    explicit ScreenshotEncoder(QObject *parent = nullptr);
    ~ScreenshotEncoder() override;

    // Opens the output and the encoders. False on failure, with the failed step's
    // (negative) code stored through errorCode when it is given.
    bool start(const QSize &size, const QString &fileName, int fps, int *errorCode = nullptr,
               bool bufferMode = false);
    void stop();
    // t0: the recording clock's time of the first encoded frame; sound before it is
    // dropped and the sound track's time 0 is t0.
    void startAudioCapture(qint64 t0);
    bool writeBufferedPackets();
    QString fileName() const { return m_fileName; }

    // Buffer mode: takes one packet from the encoder into the rolling list.
    void takeBufferedPacket(AVPacket *packet);
    int bufferedPacketCount() const;
    // Bytes of the packets in the rolling list.
    qint64 bufferedBytes() const;
    // The pts of the buffered packet at index, or -1.
    qint64 bufferedPacketPts(int index) const;
    // Encoder threads for a picture size: one per started 1.5 megapixels, at most one per core.
    static int encoderThreads(const QSize &size);
    static int packetLimit();
    // Resets the process-wide limit and rate count of buffer mode.
    static void resetBufferLimits(int limit = 2000);
    // The window over which buffer mode counts packets to size its limit (10 s).
    static void setRateWindowMs(qint64 ms);

public slots:
    void encodeFrame(qint64 ts, const QImage &img);
    int encodeInternal(AVFrame *frame);
    void stopInternal();

signals:
    void encodeRequest(qint64 ts, const QImage &img);
    void frameEncoded(qint64 pts);
    void stopRequest();
    void recordingInterrupted();
    // Right before finished: the file could not be written or completed (a packet, the
    // drain, the trailer or the close failed); reason is the system's text.
    void failed(const QString &reason);
    void finished();
    void restart();
    void error(const QString &error);

private:
    bool addAudioStream();
    AVFrame *convertFrame(const QImage &source, const QSize &givenSize);
    void audioThread();
    void recordAudio();
    bool failStart(int code);
    void setCodecOption(const char *key, const char *value);
    void freeContexts();
    void removeTemporary();
    int writeVideoPacket(AVPacket *packet);
    int holdVideoPacket(AVPacket *packet);
    int writeHeldPacket();
    void dropOldestGroup();
    void markStop();
    void noteWriteError(int code);
    void reportInterrupted();

    qint64 m_inputFrameCount = 0;
    AVCodecContext *m_codecContext = nullptr;
    AVFormatContext *m_formatContext = nullptr;
    AVStream *m_videoStream = nullptr;
    SwsContext *m_swsContext = nullptr;
    // The last converted picture: an unchanged screen reuses it without converting.
    QImage m_lastSource;
    AVFrame *m_lastFrame = nullptr;
    QString m_fileName;
    // Direct mode writes under this new name beside m_fileName and renames it into place
    // once the file is complete: an unfinished recording never has the final name.
    QString m_temporary;
    qint64 m_lastPacketDts = -9223372036854775807LL;
    // Direct mode holds the newest packet back: the last one written must reach the end of
    // the latest frame, or the file's edit list cuts the frames shown after it.
    AVPacket *m_heldPacket = nullptr;
    qint64 m_videoEnd = -9223372036854775807LL;
    qint64 m_lastInputPts = -1;
    int m_fps = 0;
    QList<AVPacket *> m_packets;
    bool m_writingBuffered = false;
    bool m_bufferMode = false;
    qint64 m_maxBufferedDts = 922337203685477580LL;
    QPointer<QThread> m_audioThread;
    QAudioDeviceInfo m_audioDevice;
    AVCodecContext *m_audioCodecContext = nullptr;
    AVStream *m_audioStream = nullptr;
    std::mutex m_muxMutex;
    std::atomic<bool> m_stopAudio{true};
    std::atomic<bool> m_audioCapturing{false};
    std::atomic<qint64> m_audioT0{0};
    // The recording clock's time of the stop; sound after it is not recorded.
    std::atomic<qint64> m_audioStopAt{0};
    // The first failed write into the file in this recording (0: none). A failed write
    // leaves the file without its end: the recording stops and is reported as failed.
    std::atomic<int> m_writeError{0};
    // recordingInterrupted has been emitted in this recording.
    bool m_interruptReported = false;
    // Guards m_packets and m_writingBuffered, shared with writeBufferedPackets' caller.
    mutable std::mutex m_bufferMutex;
};
