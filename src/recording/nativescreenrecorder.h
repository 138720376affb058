#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class GrabbedFramePool;
class QThread;
class ScreenshotEncoder;
class WaylandCapture;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Records a rectangle of the screen into an MP4. A capture thread grabs the screen
// (FFmpeg's x11grab device, Qt's screen grab, or the PipeWire session under Wayland)
// and hands each frame to an encoder thread, which drops warm-up and late frames,
// draws the click ripples and the cursor and feeds the encoder. The threads and the
// encoder live as long as the recorder and serve every recording.
class NativeScreenRecorder : public QObject
{
    Q_OBJECT

public:
    // One captured frame on its way from the capture thread to the encoder thread.
    struct FrameData
    {
        qint64 timestamp = -1;
        QPoint cursorPosition;
        qint64 frameIndex = -1;
        qint64 pressFrameIndex = -1;
        qint64 releaseFrameIndex = -1;
        bool buttonDown = false;
        QList<QPair<qint64, QPoint>> clicks;
        QRect area;
        AVFrame *avFrame = nullptr;
        QImage image;
    };

    // Reads the next packet of the grab; replaced by tests to make reads fail.
    using PacketReader = int (*)(AVFormatContext *, AVPacket *);
    // Called on the encoder thread after each frame it encoded; tests slow the encoder.
    using EncodedHook = void (*)();

    explicit NativeScreenRecorder(QObject *parent = nullptr);
    ~NativeScreenRecorder() override;

    // area: relative to the virtual desktop's top-left, in logical pixels. False when
    // the grab or the encoder does not open; the FFmpeg code is stored in errorCode.
    bool start(const QRect &area, const QString &fileName, int *errorCode, double dpr);
    void stop();
    QString outputFileName() const;
    // Buffer mode: the encoder keeps the last stretch in memory until saveBuffer writes it.
    void setBufferMode(bool on) { m_bufferMode = on; }
    bool saveBuffer();
    int bufferedPackets() const;
    qint64 bufferedBytes() const;

    // The X root window's rectangle, in device pixels, of a logical rectangle relative
    // to the desktop whose top-left is desktopOrigin.
    static QRect deviceRect(const QRect &area, const QPoint &desktopOrigin, double dpr);
    static void setPacketReader(PacketReader reader);
    static void setEncodedHook(EncodedHook hook);
    // Of the current or last recording: pictures grabbed after the warm-up, and those of
    // them dropped from the line of frames waiting for the encoder, oldest first.
    qint64 grabbedFrames() const { return m_grabbedFrames; }
    qint64 replacedFrames() const { return m_replacedFrames; }
    // Of the current or last recording: the recording clock's time of its first encoded
    // frame, the file's time 0; -1 before it.
    qint64 firstFrameClockTime() const { return m_firstFrameClockTime; }
    // How many grabbed frames of this many bytes may wait for the encoder.
    static int waitingFramesBound(qint64 frameBytes);
    // How many grabbed pictures of this many bytes the recorder holds at most at once: the
    // waiting ones, the one being encoded, the encoder's last picture and the one being read.
    static int heldFramesBound(long long frameBytes) { return waitingFramesBound(frameBytes) + 3; }
    // x11grab when the settings ask for it and the session is X11; Qt's grab otherwise.
    static bool useX11Grab();
    static QString errorText(int code);

public slots:
    void onFramePainted(const QRect &framePainted);
    // pressedAt: when the press was reported, on the recording clock.
    void onMousePressed(const QPoint &at, qint64 pressedAt);
    void onMouseReleased();
    void inputLoop();
    void processFrame(NativeScreenRecorder::FrameData frameData);

signals:
    void recordingStarted();
    void recordingInterrupted();
    void inputEOF();
    // Right before recordingFinished: the file could not be completed (reason: the
    // system's text); it is unfinished and unplayable.
    void recordingFailed(const QString &reason);
    void recordingFinished();
    void newCapturedImage(const NativeScreenRecorder::FrameData &frameData);
    void aboutToStartCapture();
    // Buffer mode: the packet rate changed, the recording wants a restart.
    void bufferRestart();

private:
    void beginCapture();
    void fillFrameData(FrameData &frameData);
    void sendFrame(qint64 capturedAt, FrameData &frameData);
    void x11InputLoop();
    void qtInputLoop();
    QImage grabRegion(const QRect &rect);
    void handOn(FrameData &frameData);
    void takeFrame();
    void sendEndMarker();
    static bool isEndMarker(const FrameData &frameData) { return frameData.frameIndex == -1; }
    bool openInput(int *errorCode);
    bool openQtGrab(int *errorCode);
    void releaseWaylandSession();
    void closeInput();
    void finishRecording();
    QImage framePicture(FrameData &frameData);
    double cursorScale(const FrameData &frameData) const;
    void paintPointer(QImage &picture, const FrameData &frameData, qint64 captureTime) const;
    static void freeFrame(FrameData &frameData);

    QThread *m_captureThread = nullptr;
    QThread *m_encoderThread = nullptr;
    ScreenshotEncoder *m_encoder = nullptr;
    QObject *m_captureContext = nullptr;
    QObject *m_encoderContext = nullptr;
    // start waits for the overlay's next paint before the capture begins.
    std::atomic<bool> m_waitingForPaint{false};
    std::atomic<int> m_stopRequested{0};
    // A recording is open in the encoder and not finished yet.
    std::atomic<bool> m_open{false};
    QRect m_area;
    QPoint m_desktopOrigin;
    QSize m_desktopSize;
    qint64 m_pressFrameIndex = -1;
    qint64 m_releaseFrameIndex = -1;
    // Clicks whose ring still runs: the press's time (as a frame's timestamp before the
    // rebase) and its point.
    QList<QPair<qint64, QPoint>> m_clicks;
    double m_dpr = 0;
    qint64 m_frameCounter = 0;
    qint64 m_droppedFrames = 0;
    // Grabbed frames the encoder has not taken yet, oldest first. The encoder works in
    // bursts (a group of B-frames is encoded at once), so a few frames wait here; when
    // more wait than the bound allows, the oldest goes. m_takeQueued: a takeFrame call is
    // queued on the encoder thread or running.
    std::mutex m_handOffMutex;
    std::deque<FrameData> m_waiting;
    bool m_takeQueued = false;
    // The time stamp of the last frame put in the line.
    qint64 m_lastHandedOn = 0;
    std::atomic<qint64> m_grabbedFrames{0};
    std::atomic<qint64> m_replacedFrames{0};
    std::atomic<qint64> m_startTime{-1};
    qint64 m_lastFrameTime = 0;
    bool m_buttonDown = false;
    AVFormatContext *m_inputContext = nullptr;
    int m_videoStreamIndex = 0;
    AVCodecContext *m_decoderContext = nullptr;
    SwsContext *m_swsContext = nullptr;
    // The x11grab pictures' copies of one recording: made at its start, so their buffers are
    // written while the input is probed, and ended by its capture loop or a stop before it.
    std::unique_ptr<GrabbedFramePool> m_copies;
    QImage m_cursorImage;
    bool m_allowMoving = false;
    int m_fps = 0;
    int m_warmupFrames = 4;
    qint64 m_firstTimestamp = -1;
    std::atomic<qint64> m_firstFrameClockTime{-1};
    bool m_useX11Grab = false;
    bool m_bufferMode = false;
    quintptr m_desktopWindow = 0;
    // The Wayland session on the GUI thread (it deletes itself there) and the one the
    // capture loop grabs through while attached.
    QPointer<WaylandCapture> m_waylandCapture;
    WaylandCapture *m_waylandSession = nullptr;
};

Q_DECLARE_METATYPE(NativeScreenRecorder::FrameData)
