#include "gallery/displayvideo.h"

#include "app/uimetrics.h"
#include "gallery/mediaplayer.h"
#include "gallery/videoplayercontrols.h"
#include "gallery/videorenderer.h"
#include "kits/waitingspinnerwidget.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace {
constexpr qint64 wholeMedia = std::numeric_limits<qint64>::max();

QString fileNameHtml(const QString &path)
{
    return QStringLiteral("<html><b><font color=\"white\">%1</font></b></html>")
        .arg(QFileInfo(path).baseName().toHtmlEscaped());
}
} // namespace

DisplayVideo::DisplayVideo(MediaPlayer *player, int userId, const QDateTime &date, QWidget *parent,
                           int showDownload, bool fullScreen)
    : FullScreenDisplayBase(userId, date, parent, showDownload, fullScreen), m_player(player)
{
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);

    auto *layout = new QVBoxLayout(this);
    m_renderer = new VideoRenderer(this);
    m_renderer->setMinimumSize(800, 800);
    m_renderer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_renderer->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_renderer);

    m_controls = new VideoPlayerControls(this, showDownload == 0);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_controls->setFixedWidth(
        screen ? qMin(uiMetric(800), screen->geometry().width() - uiMetric(130)) : uiMetric(800));

    m_hideTimer.setInterval(hideControlsMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &DisplayVideo::hidePlayerControls);

    m_spinner = new WaitingSpinnerWidget(this, true, true);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();

    // Connected before the controls' own wiring, which starts a stopped player: a start
    // from the stopped state spins the busy indicator until the player reports it.
    connect(m_controls, &PlayerControlsBase::playStopRequested, this, [this] {
        if (m_player && !m_player->isPlaying() && m_player->state() == MediaPlayer::StoppedState)
            startBusy();
    });
    if (m_player) {
        m_player->setRenderer(m_renderer);
        m_controls->setDuration(m_player->duration());
        m_controls->setPaused(m_player->isPaused());
        m_player->setNotifyInterval(100);
        m_controls->setPlayer(m_player);
        connect(m_player, &MediaPlayer::started, this, &DisplayVideo::onStartedPlay);
        connect(m_player, &MediaPlayer::stopped, this, &DisplayVideo::onStoppedPlay);
        connect(this, &FullScreenDisplayBase::clicked, m_player, &MediaPlayer::togglePause);
    }
    connect(m_controls, &VideoPlayerControls::fullScreenRequested, this,
            &DisplayVideo::toggleFullScreen);

    placeControls();
    showPlayerControls();

    if (m_player) {
        if (m_player->isPaused()) {
            // Redraws the current frame on the new renderer.
            m_player->pause(false);
            m_player->pause(true);
        }
        connect(m_player, &MediaPlayer::started, m_spinner, [this] {
            m_spinner->stop();
            m_spinner->hide();
        });
        // A player that fails before it starts must not leave the viewer disabled.
        connect(m_player, &MediaPlayer::error, m_spinner, [this] {
            m_spinner->stop();
            m_spinner->hide();
        });
        if (!m_player->isPlaying())
            startBusy();
    }
    connect(this, &FullScreenDisplayBase::downloadSig, this, &DisplayVideo::saveVideo);
    m_area = geometry();

    if (showDownload == 0 && m_player && QFileInfo(m_player->file()).isFile()) {
        m_controls->enableShare();
        m_controls->enableTrimmed();
        m_fileNameLabel = new QLabel(this);
        QFont font = m_fileNameLabel->font();
        font.setPixelSize(uiMetric(12));
        m_fileNameLabel->setFont(font);
        m_fileNameLabel->setTextFormat(Qt::RichText);
        showFileName(m_player->file());
        m_fileNameLabel->move(uiMetric(10), uiMetric(10));
        QTimer::singleShot(0, m_fileNameLabel, &QWidget::raise);
        connect(m_controls, &PlayerControlsBase::trimmed, this, [this](bool on) {
            if (!m_player)
                return;
            if (on) {
                m_player->setRepeat(-1);
            } else {
                m_player->setRepeat(0);
                m_player->setTimeRange(0, wholeMedia);
            }
        });
        connect(m_controls, &VideoPlayerControls::trimVideo, this, &DisplayVideo::saveTrimmedVideo);
        connect(m_controls, &VideoPlayerControls::shareVideo, this, &DisplayVideo::shareVideo);
    }
}

DisplayVideo::~DisplayVideo()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->setRepeat(0);
        m_player->setTimeRange(0, wholeMedia);
    }
    emit aboutToClose();
}

void DisplayVideo::detachAndDeleteLater()
{
    if (m_player)
        m_player->disconnect(this);
    m_player = nullptr;
    deleteLater();
}

void DisplayVideo::startBusy()
{
    m_spinner->show();
    m_spinner->start();
}

void DisplayVideo::showFileName(const QString &path)
{
    if (!m_fileNameLabel)
        return;
    m_fileNameLabel->setText(fileNameHtml(path));
    m_fileNameLabel->adjustSize();
}

void DisplayVideo::reloadFile(const QString &path)
{
    if (!QFileInfo::exists(path) || !m_player)
        return;
    m_controls->resetTrim();
    m_player->stop();
    m_player->setRepeat(0);
    m_player->setTimeRange(0, wholeMedia);
    m_player->setFile(path);
    m_controls->resetTrim();
    m_controls->setPaused(true);
    m_controls->setPosition(0);
    m_controls->setDuration(m_player->duration());
    showFileName(path);
    m_player->play();
}

void DisplayVideo::placeControls()
{
    const int x = (width() - 1) / 2 - (m_controls->width() - 1) / 2;
    const int y = height() - uiMetric(30) - m_controls->sizeHint().height();
    m_controls->move(x, y);
}

void DisplayVideo::onStartedPlay()
{
    placeControls();
    m_controls->show();
}

void DisplayVideo::onStoppedPlay()
{
    if (m_player)
        m_player->setPosition(0);
}

void DisplayVideo::showPlayerControls()
{
    m_controls->show();
    m_controls->raise();
    m_hideTimer.start();
}

void DisplayVideo::hidePlayerControls()
{
    if (m_controls->isCursorOutside())
        m_controls->hide();
}

void DisplayVideo::toggleFullScreen()
{
    close();
}

void DisplayVideo::showEvent(QShowEvent *event)
{
    FullScreenDisplayBase::showEvent(event);
    if (m_player)
        m_player->play();
}

void DisplayVideo::mouseMoveEvent(QMouseEvent *event)
{
    FullScreenDisplayBase::mouseMoveEvent(event);
    showPlayerControls();
}

void DisplayVideo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        emit m_controls->playStopRequested();
        showPlayerControls();
    }
    FullScreenDisplayBase::keyPressEvent(event);
}

void DisplayVideo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !rect().contains(event->pos())) {
        event->accept();
        close();
        return;
    }
    FullScreenDisplayBase::mousePressEvent(event);
}

void DisplayVideo::resizeEvent(QResizeEvent *event)
{
    FullScreenDisplayBase::resizeEvent(event);
    placeControls();
}
