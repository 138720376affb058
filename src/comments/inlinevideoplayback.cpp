#include "comments/inlinevideoplayback.h"

#include "app/uimetrics.h"
#include "comments/commentmediasource.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "gallery/videoplayercontrols.h"
#include "gallery/videorenderer.h"
#include "kits/waitingspinnerwidget.h"
#include "widgets/pixmaputils.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>

#include <limits>

namespace {
const char *const playIconPath = ":/assets/images/playIcon.svg";
constexpr int notifyIntervalMs = 50;
constexpr qint64 wholeMedia = std::numeric_limits<qint64>::max();
} // namespace

InlineVideoPlayback::InlineVideoPlayback(QWidget *host, QBoxLayout *layout, int hideMs,
                                         const char *logName)
    : QObject(host), m_host(host), m_layout(layout), m_logName(logName),
      m_playIcon(new QLabel(host)), m_overlay(new QLabel(host))
{
    const int side = qMin(uiMetric(100), qMin(host->width() / 2, host->height() / 2));
    setPlayIconSize(QSize(side, side));
    m_playIcon->setAlignment(Qt::AlignCenter);
    m_playIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_playIcon->setAttribute(Qt::WA_TranslucentBackground);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_playIcon);
    m_layout->addWidget(m_overlay);
    m_overlay->setStyleSheet(
        QStringLiteral("background-color: #a0202020; border-radius: %1px;").arg(uiMetric(3)));
    m_overlay->hide();

    m_hideTimer.setInterval(hideMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &InlineVideoPlayback::hidePlayerControls);
}

InlineVideoPlayback::~InlineVideoPlayback()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
}

void InlineVideoPlayback::setPlayIconSize(const QSize &size)
{
    if (size.isEmpty()) {
        m_playIcon->clear();
        return;
    }
    m_playIcon->setPixmap(PixmapUtils::svgIcon(QString::fromLatin1(playIconPath), size, 0,
                                               m_host->devicePixelRatioF()));
}

bool InlineVideoPlayback::startPlay()
{
    if (m_playerPending && !CommentMediaSource::isServiceMedia(m_source)) {
        CommentMediaSource::logRefused(m_logName, m_source);
        return false;
    }
    if (m_playerPending)
        createPlayer();
    m_looping = false;
    m_player->setRepeat(0);
    if (m_player->isPlaying()) {
        m_player->togglePause();
        return true;
    }
    // A loaded file starts inside play(): the spinner must already turn.
    showSpinner();
    m_player->play();
    return true;
}

void InlineVideoPlayback::stopPlay()
{
    if (m_player)
        m_player->stop();
}

void InlineVideoPlayback::createPlayer()
{
    m_playerPending = false;
    m_renderer = new VideoRenderer;
    m_renderer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_renderer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_renderer->hide();
    m_layout->addWidget(m_renderer);

    if (!m_player) {
        m_player = new MediaPlayer(m_host);
        m_player->setFile(m_source);
        m_player->setRenderer(m_renderer);
        m_player->setNotifyInterval(notifyIntervalMs);
    }

    m_controls = new VideoPlayerControls(m_host, false);
    m_controls->hide();
    // Before the controls' own wiring, which starts a stopped player: the start from the
    // stopped state waits behind the spinner.
    connect(m_controls, &VideoPlayerControls::playStopRequested, this, [this] {
        if (m_player && !m_player->isPlaying() && m_player->state() == MediaPlayer::StoppedState)
            showSpinner();
    });
    m_controls->setPlayer(m_player);

    connect(m_controls, &VideoPlayerControls::fullScreenRequested, this,
            &InlineVideoPlayback::fullScreenRequested);
    connect(m_player, &MediaPlayer::started, this, &InlineVideoPlayback::onStartedPlay);
    connect(m_player, &MediaPlayer::stopped, this, &InlineVideoPlayback::onStoppedPlay);
    connect(m_player, &MediaPlayer::error, this, &InlineVideoPlayback::onError);
    connect(m_player, &MediaPlayer::paused, this, &InlineVideoPlayback::disableLoop);
    connect(m_player, &MediaPlayer::stopped, this, &InlineVideoPlayback::disableLoop);
    emit playerCreated();
}

void InlineVideoPlayback::showSpinner()
{
    if (!m_spinner) {
        m_spinner = new WaitingSpinnerWidget(m_overlay, true, true);
        m_spinner->setColor(Qt::white);
    }
    m_playIcon->hide();
    m_overlay->show();
    m_spinner->start();
}

void InlineVideoPlayback::hideSpinner()
{
    if (m_spinner)
        m_spinner->stop();
    m_overlay->hide();
}

void InlineVideoPlayback::onStartedPlay()
{
    m_playIcon->hide();
    hideSpinner();
    m_renderer->show();
    placeControls();
    if (!m_looping)
        showPlayerControls();
}

void InlineVideoPlayback::onStoppedPlay()
{
    if (m_renderer)
        m_renderer->hide();
    if (m_controls)
        m_controls->hide();
    hideSpinner();
    m_playIcon->show();
}

void InlineVideoPlayback::onError(const QString &message)
{
    qWarning().noquote() << m_logName << "player error:" << message;
    // A player that fails before it started reports no stop: the preview comes back here.
    if (m_player)
        m_player->stop();
    onStoppedPlay();
}

void InlineVideoPlayback::disableLoop()
{
    if (m_player)
        m_player->setRepeat(0);
    m_looping = false;
}

void InlineVideoPlayback::showPlayerControls()
{
    if (!m_controls)
        return;
    m_controls->show();
    m_controls->raise();
    m_hideTimer.start();
}

void InlineVideoPlayback::hidePlayerControls()
{
    if (m_controls && m_controls->isCursorOutside())
        m_controls->hide();
}

void InlineVideoPlayback::placeControls()
{
    if (!m_controls)
        return;
    const int w = m_host->width();
    const int h = m_host->height();
    const int c = m_controls->height();
    int e = w / 10;
    if (w - 2 * e < m_controls->minimumWidth())
        e = (w - m_controls->minimumWidth()) / 2;
    m_controls->setGeometry(e, h - uiMetric(5) - c, w - 2 * e, c);
}

DisplayVideo *InlineVideoPlayback::displayFullScreen(int authorId, const QDateTime &date,
                                                     const QString &filePath)
{
    if (!m_player)
        return nullptr;
    auto *viewer = new DisplayVideo(m_player, authorId, date, nullptr, 1, true);
    viewer->setFilePath(filePath);
    connect(viewer, &DisplayVideo::aboutToClose, this, [this] {
        if (m_player)
            m_player->setRenderer(m_renderer);
    });
    return viewer;
}

void InlineVideoPlayback::takeBackPlayer(DisplayVideo *viewer)
{
    const QPointer<DisplayVideo> guarded(viewer);
    if (m_player) {
        m_player->stop();
        m_player->setRepeat(0);
        m_player->setTimeRange(0, wholeMedia);
        m_player->setRenderer(m_renderer);
    }
    if (guarded)
        guarded->detachAndDeleteLater();
}
