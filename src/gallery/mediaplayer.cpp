#include "gallery/mediaplayer.h"

#include "api/downloader.h"
#include "gallery/framesurface.h"
#include "gallery/mediasource.h"
#include "gallery/videorenderer.h"

#include <QDebug>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {
// How far a report may lie before the target of the last seek and still be current.
constexpr qint64 seekTolerance = 50;
// Stale reports in a row, each further on, that show the backend dropped a seek.
constexpr int lostSeekReports = 3;
// Each seek sent again waits twice as many reports, up to 3 << 4.
constexpr int maxSeekRetryShift = 4;
// How close to the end a position counts as the last moments of the media.
constexpr qint64 endSlack = 250;
// How long a position played on from a pause may stand still before the backend counts
// as stuck.
constexpr int standStillMs = 1500;
// Loads again for a stuck backend in one play; after them it is left to itself.
constexpr int maxReloads = 3;
} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent), m_player(new QMediaPlayer(this, QMediaPlayer::VideoSurface)),
      m_surface(new FrameSurface(this))
{
    m_player->setVideoOutput(m_surface);
    m_progressWatch.setSingleShot(true);
    m_progressWatch.setInterval(standStillMs);
    connect(&m_progressWatch, &QTimer::timeout, this, &MediaPlayer::progressWatchFired);
    m_player->setNotifyInterval(m_notifyInterval);
    connect(m_surface, &FrameSurface::frameReady, this, &MediaPlayer::onFrame);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::onBackendPosition);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayer::onBackendStatus);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &MediaPlayer::onBackendError);
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration <= 0 || duration == m_duration)
            return;
        m_duration = duration;
        emit durationChanged(duration);
    });
}

MediaPlayer::~MediaPlayer()
{
    if (m_fetch)
        m_fetch->disconnect(this);
    delete m_fetch;
    m_player->disconnect(this);
    m_surface->disconnect(this);
}

void MediaPlayer::setFile(const QString &file)
{
    m_file = file;
}

void MediaPlayer::setNotifyInterval(int ms)
{
    if (ms < 10 || ms > 60000)
        return;
    m_notifyInterval = ms;
    m_player->setNotifyInterval(ms);
}

void MediaPlayer::setTimeRange(qint64 start, qint64 stop)
{
    m_start = qMax<qint64>(0, start);
    m_stop = stop > m_start ? stop : 0;
    if (m_state == StoppedState)
        return;
    if (m_position < m_start || (hasStop() && m_position >= m_stop))
        setPosition(m_start);
}

void MediaPlayer::setRenderer(VideoRenderer *renderer)
{
    m_renderer = renderer;
    if (m_renderer)
        m_renderer->setFrame(m_frame);
}

VideoRenderer *MediaPlayer::renderer() const
{
    return m_renderer.data();
}

qint64 MediaPlayer::clamped(qint64 position) const
{
    position = qMax(position, m_start);
    if (hasStop())
        position = qMin(position, m_stop);
    if (m_duration > 0)
        position = qMin(position, m_duration);
    return qMax<qint64>(0, position);
}

void MediaPlayer::refuse(const QString &message)
{
    qWarning().noquote() << "MediaPlayer:" << message;
    if (m_state != StoppedState)
        stop();
    emit error(message);
}

void MediaPlayer::play()
{
    const QUrl url = MediaSource::playableUrl(m_file);
    if (url.isEmpty()) {
        refuse(QStringLiteral("source refused"));
        return;
    }
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()) {
        refuse(QStringLiteral("file not found"));
        return;
    }
    if (m_state == PausedState && url == m_loadedUrl) {
        pause(false);
        return;
    }
    if (m_state != StoppedState) {
        if (url == m_loadedUrl) {
            setPosition(m_start);
            return;
        }
        stop();
    }
    const bool fetching = url != m_loadedUrl && needsFetch(url);
    if (url != m_loadedUrl) {
        m_frame = QImage();
        m_duration = 0;
        if (fetching)
            startFetch(url);
        else
            loadBackend(url);
    }
    m_loopsDone = 0;
    m_reloads = 0;
    m_resumed = false;
    m_failed = false;
    m_position = m_start;
    m_reached = m_start;
    m_seekTarget = -1;
    m_state = PlayingState;
    m_startPending = true;
    if (!fetching)
        startBackend();
    emit stateChanged(m_state);
    // Media already loaded starts at once; new media reports through its status.
    if (!fetching)
        onBackendStatus(m_player->mediaStatus());
}

void MediaPlayer::startBackend()
{
    if (m_start > 0)
        seekBackend(m_start);
    m_player->play();
}

bool MediaPlayer::needsFetch(const QUrl &url) const
{
    if (m_fetchLimit < 0 || url.isLocalFile())
        return false;
    return url != m_fetchedUrl || (!m_fetchedStreams && m_fetched.isEmpty());
}

void MediaPlayer::startFetch(const QUrl &url)
{
    m_loadedUrl = QUrl();
    if (m_fetch && m_fetchUrl == url)
        return;
    if (m_fetch) {
        m_fetch->disconnect(this);
        delete m_fetch;
    }
    m_fetchUrl = url;
    m_fetchError.clear();
    m_fetch = new Downloader(this);
    m_fetch->setMaxBytes(m_fetchLimit);
    connect(m_fetch, &Downloader::error, this,
            [this](QNetworkReply::NetworkError, const QString &text) { m_fetchError = text; });
    connect(m_fetch, &Downloader::finished, this, &MediaPlayer::onFetched);
    m_fetch->download(url, &m_fetching);
}

void MediaPlayer::onFetched()
{
    Downloader *fetch = m_fetch;
    m_fetch = nullptr;
    fetch->deleteLater();
    const QUrl url = m_fetchUrl;
    const bool tooLarge = fetch->errorCode() == QNetworkReply::UnknownContentError;
    if (fetch->errorCode() != 0 && !tooLarge) {
        m_fetching.clear();
        if (m_state != StoppedState && m_startPending)
            fail(QStringLiteral("download failed: %1").arg(m_fetchError));
        return;
    }
    m_fetchedUrl = url;
    m_fetchedStreams = tooLarge;
    m_fetched = std::move(m_fetching);
    if (m_state == StoppedState || !m_startPending || MediaSource::playableUrl(m_file) != url)
        return;
    if (!tooLarge && m_fetched.isEmpty()) {
        fail(QStringLiteral("media cannot be played"));
        return;
    }
    loadBackend(url);
    if (m_state == PlayingState)
        startBackend();
    else if (m_start > 0)
        seekBackend(m_start);
    onBackendStatus(m_player->mediaStatus());
}

// Fetched media plays from memory; anything else from its URL.
void MediaPlayer::loadBackend(const QUrl &url)
{
    m_loadedUrl = url;
    if (m_fetchLimit >= 0 && url == m_fetchedUrl && !m_fetchedStreams) {
        m_fetchedBuffer.close();
        m_fetchedBuffer.setData(m_fetched);
        m_fetchedBuffer.open(QIODevice::ReadOnly);
        m_player->setMedia(url, &m_fetchedBuffer);
    } else {
        m_player->setMedia(url);
    }
}

void MediaPlayer::pause(bool on)
{
    // While the media is fetched the backend has nothing to pause or play.
    const bool fetching = m_fetch && m_loadedUrl.isEmpty();
    if (on && m_state == PlayingState) {
        m_state = PausedState;
        if (!fetching)
            m_player->pause();
        emit stateChanged(m_state);
        emit paused(true);
    } else if (!on && m_state == PausedState) {
        m_state = PlayingState;
        if (!fetching)
            m_player->play();
        m_resumed = true;
        watchProgress();
        emit stateChanged(m_state);
        emit paused(false);
    }
}

void MediaPlayer::togglePause()
{
    if (m_state == StoppedState)
        play();
    else
        pause(m_state == PlayingState);
}

void MediaPlayer::stop()
{
    if (m_state == StoppedState)
        return;
    stopAt(m_position);
}

void MediaPlayer::stopAt(qint64 position)
{
    m_state = StoppedState;
    m_startPending = false;
    m_progressWatch.stop();
    m_seekTarget = -1;
    m_player->stop();
    emit stateChanged(m_state);
    emit stoppedAt(position);
    emit stopped();
}

void MediaPlayer::setPosition(qint64 position)
{
    if (m_state == StoppedState)
        return;
    position = clamped(position);
    m_position = position;
    seekBackend(position);
}

void MediaPlayer::seekBackend(qint64 position, bool again)
{
    m_seekRetries = again ? qMin(m_seekRetries + 1, maxSeekRetryShift) : 0;
    // Positions from here on are this seek's.
    m_progressWatch.stop();
    m_reached = position;
    m_seekTarget = position;
    m_staleAdvancing = 0;
    m_lastStale = -1;
    m_player->setPosition(position);
}

bool MediaPlayer::lostSeek(qint64 position)
{
    if (m_lastStale >= 0 && position > m_lastStale)
        ++m_staleAdvancing;
    m_lastStale = position;
    return m_staleAdvancing >= (lostSeekReports << m_seekRetries);
}

void MediaPlayer::loopOrStop()
{
    if (m_repeat < 0 || m_loopsDone < m_repeat) {
        ++m_loopsDone;
        seekBackend(m_start);
        if (m_player->state() != QMediaPlayer::PlayingState && m_state == PlayingState)
            m_player->play();
        return;
    }
    const qint64 at = hasStop() ? m_stop : m_position;
    // Before `stopped`: a listener may play again at once.
    unload();
    stopAt(at);
}

void MediaPlayer::unload()
{
    // A backend played to its end does not always play again: the next play loads afresh.
    // What the backend reports of its emptying is not this play's.
    const QSignalBlocker quiet(m_player);
    m_player->setMedia(QMediaContent());
    m_loadedUrl = QUrl();
}

void MediaPlayer::onBackendPosition(qint64 position)
{
    if (m_state == StoppedState || m_startPending)
        return;
    if (m_seekTarget >= 0) {
        const bool stale = position < m_seekTarget - seekTolerance ||
                           (hasStop() && position >= m_stop && m_seekTarget < m_stop);
        if (stale) {
            if (m_state == PlayingState && lostSeek(position))
                seekBackend(m_seekTarget, true);
            return;
        }
        m_seekTarget = -1;
    }
    if (hasStop() && position >= m_stop) {
        if (m_state == PlayingState)
            loopOrStop();
        return;
    }
    if (position < m_start)
        return;
    m_position = position;
    m_reached = qMax(m_reached, position);
    if (!m_progressWatch.isActive())
        watchProgress();
    emit positionChanged(position);
}

bool MediaPlayer::nearEnd(qint64 position) const
{
    const qint64 end = hasStop() ? m_stop : m_duration;
    return end > 0 && position >= end - endSlack;
}

void MediaPlayer::watchProgress()
{
    if (m_state != PlayingState || m_startPending || !m_resumed)
        return;
    m_watchedPosition = m_reached;
    m_progressWatch.start();
}

void MediaPlayer::progressWatchFired()
{
    if (m_state != PlayingState || m_startPending)
        return;
    // Still moving, or waiting for data: not stuck.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_reached > m_watchedPosition || status == QMediaPlayer::LoadingMedia ||
        status == QMediaPlayer::StalledMedia || status == QMediaPlayer::BufferingMedia) {
        watchProgress();
        return;
    }
    if (!nearEnd(m_reached)) {
        loadAgainAt(m_reached);
        return;
    }
    // Stuck in its last moments: ended as if the backend had said so.
    qDebug().noquote() << "MediaPlayer: no end reported at" << m_reached << "ms, ended";
    m_position = hasStop() ? m_stop : m_duration;
    if (m_repeat < 0 || m_loopsDone < m_repeat) {
        ++m_loopsDone;
        loadAgainAt(m_start);
        return;
    }
    unload();
    stopAt(m_position);
}

void MediaPlayer::loadAgainAt(qint64 position)
{
    if (++m_reloads > maxReloads) {
        qWarning().noquote() << "MediaPlayer: playback stands still at" << m_reached << "ms";
        return;
    }
    qDebug().noquote() << "MediaPlayer: playback stood still at" << m_reached
                       << "ms, loaded again at" << position << "ms";
    const QUrl url = m_loadedUrl;
    unload();
    loadBackend(url);
    seekBackend(position);
    m_player->play();
    watchProgress();
}

void MediaPlayer::onBackendStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_startPending && m_state != StoppedState) {
            m_startPending = false;
            emit started();
            if (m_state == PausedState)
                emit paused(true);
        }
        break;
    case QMediaPlayer::EndOfMedia:
        if (m_state == PlayingState) {
            m_position = m_duration > 0 ? m_duration : m_position;
            loopOrStop();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        fail(QStringLiteral("media cannot be played"));
        break;
    default:
        break;
    }
}

void MediaPlayer::onBackendError()
{
    if (m_player->error() == QMediaPlayer::NoError)
        return;
    // The backend's text may name the source (and its query): only the kind is told.
    fail(QStringLiteral("playback error %1").arg(int(m_player->error())));
}

void MediaPlayer::fail(const QString &message)
{
    // The backend may report one failure as a status and as an error.
    m_loadedUrl = QUrl();
    if (m_failed)
        return;
    m_failed = true;
    qWarning().noquote() << "MediaPlayer:" << message;
    if (m_state != StoppedState)
        stopAt(m_position);
    emit error(message);
}

void MediaPlayer::onFrame(const QImage &frame)
{
    m_frame = frame;
    if (m_renderer)
        m_renderer->setFrame(frame);
}
