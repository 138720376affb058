#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QMediaPlayer>

class Downloader;
class FrameSurface;
class VideoRenderer;

// The program's media player over Qt Multimedia. Only https URLs, http URLs to a
// loopback host and local files are ever handed to the backend; anything else is
// refused with `error`. A time range and a repeat count are kept by watching the
// position; seeks are clamped to the range. Frames go to one renderer widget at a
// time, and a renderer set later shows the current frame at once.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        StoppedState = 0,
        PlayingState = 1,
        PausedState = 2
    };
    Q_ENUM(State)

    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    // The source of the next play: a local file path, "file:" URL, https URL or
    // http URL to a loopback host.
    void setFile(const QString &file);
    QString file() const { return m_file; }

    State state() const { return m_state; }
    // True while playing or paused.
    bool isPlaying() const { return m_state != StoppedState; }
    bool isPaused() const { return m_state == PausedState; }

    qint64 duration() const { return m_duration; }
    qint64 position() const { return m_position; }

    // Milliseconds between position reports (10..60000; others keep the current one).
    void setNotifyInterval(int ms);
    int notifyInterval() const { return m_notifyInterval; }
    // How often the range is played again: 0 once, n more times, negative without end.
    void setRepeat(int max) { m_repeat = max; }
    int repeat() const { return m_repeat; }
    // The part to play; a stop of 0 (or not after start) means the end of the media.
    void setTimeRange(qint64 start, qint64 stop);
    qint64 startPosition() const { return m_start; }
    qint64 stopPosition() const { return m_stop > 0 ? m_stop : m_duration; }

    void setRenderer(VideoRenderer *renderer);
    VideoRenderer *renderer() const;
    // The last frame shown (null before the first one of the current source).
    QImage currentFrame() const { return m_frame; }
    // Remote media of at most `maxBytes` is fetched whole and played from memory: the
    // backend cannot seek in an Ogg stream it reads over HTTP. Larger media is streamed.
    void setFetchWhole(qint64 maxBytes) { m_fetchLimit = maxBytes; }

public slots:
    void play();
    void pause(bool on = true);
    void togglePause();
    void stop();
    void setPosition(qint64 position);

signals:
    void started();
    void stopped();
    void stoppedAt(qint64 position);
    void paused(bool on);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void stateChanged(int state);
    void error(const QString &message);

private:
    void onBackendPosition(qint64 position);
    void onBackendStatus(QMediaPlayer::MediaStatus status);
    void onBackendError();
    void onFrame(const QImage &frame);
    void loopOrStop();
    void stopAt(qint64 position);
    void unload();
    void refuse(const QString &message);
    void fail(const QString &message);
    qint64 clamped(qint64 position) const;
    void seekBackend(qint64 position, bool again = false);
    bool lostSeek(qint64 position);
    bool hasStop() const { return m_stop > 0; }
    bool nearEnd(qint64 position) const;
    void watchProgress();
    void progressWatchFired();
    void loadAgainAt(qint64 position);
    bool needsFetch(const QUrl &url) const;
    void startFetch(const QUrl &url);
    void onFetched();
    void loadBackend(const QUrl &url);
    void startBackend();

    QMediaPlayer *m_player = nullptr;
    FrameSurface *m_surface = nullptr;
    QPointer<VideoRenderer> m_renderer;
    QImage m_frame;
    QString m_file;
    QUrl m_loadedUrl;
    State m_state = StoppedState;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    qint64 m_start = 0;
    qint64 m_stop = 0;
    int m_repeat = 0;
    int m_loopsDone = 0;
    int m_notifyInterval = 100;
    // A play waits for its media to load before `started`.
    bool m_startPending = false;
    // This play's failure has been reported.
    bool m_failed = false;
    // After a seek to the start of the range, reports from before it are stale.
    qint64 m_seekTarget = -1;
    // Stale reports that moved on from the last one: the backend plays on from
    // before the seek, which it lost.
    int m_staleAdvancing = 0;
    qint64 m_lastStale = -1;
    // Seeks sent again for one target: a slow backend gets longer each time, so a seek
    // that takes longer than a few reports is not sent again for ever.
    int m_seekRetries = 0;
    // Played on from a pause, the backend may keep its position standing still (or report
    // it as 0) and never reach the end. Once a play was paused and played on, standing
    // still for a while counts as the end near the end, and elsewhere has the media
    // loaded again where it stood.
    QTimer m_progressWatch;
    bool m_resumed = false;
    qint64 m_watchedPosition = -1;
    // The furthest position reported since the play started or last sought.
    qint64 m_reached = 0;
    // Loads again for standing still in this play.
    int m_reloads = 0;
    // Whole fetches of remote media: the one under way, and the last one done (its
    // URL, its bytes, or streamed when it was too large).
    qint64 m_fetchLimit = -1;
    Downloader *m_fetch = nullptr;
    QUrl m_fetchUrl;
    QByteArray m_fetching;
    QString m_fetchError;
    QUrl m_fetchedUrl;
    bool m_fetchedStreams = false;
    QByteArray m_fetched;
    QBuffer m_fetchedBuffer;
};
