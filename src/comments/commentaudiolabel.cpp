#include "comments/commentaudiolabel.h"

#include "app/uimetrics.h"
#include "comments/commentmediasource.h"
#include "gallery/audioplayercontrolsadv.h"
#include "gallery/mediaplayer.h"
#include "kits/waitingspinnerwidget.h"
#include "model/commentfile.h"

#include <QDebug>
#include <QHBoxLayout>

namespace {
const char *const logName = "CommentAudioLabel";
constexpr int notifyIntervalMs = 100;
// A voice message is fetched whole, so a click on its wave seeks in it; 64 MB is hours
// of speech, anything larger is streamed.
constexpr qint64 fetchWholeBytes = 64LL * 1024 * 1024;
} // namespace

CommentAudioLabel::CommentAudioLabel(QWidget *parent) : QFrame(parent)
{
    build();
}

CommentAudioLabel::CommentAudioLabel(CommentFile *file, QWidget *parent) : QFrame(parent)
{
    build();
    setFile(file);
}

CommentAudioLabel::~CommentAudioLabel()
{
    if (m_player)
        m_player->disconnect(this);
}

void CommentAudioLabel::build()
{
    setMaximumWidth(uiMetric(330));
    setMinimumWidth(uiMetric(290));
    m_controls = new AudioPlayerControlsAdv(Qt::black, QColor(0xf8, 0xf8, 0xf8), this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_controls);
    connect(m_controls, &AudioPlayerControlsAdv::playStopRequested, this,
            &CommentAudioLabel::onPlayPauseButton);
    connect(m_controls, &AudioPlayerControlsAdv::currentPositionChanged, this,
            &CommentAudioLabel::onCurrentPositionChanged);
    const int height = m_controls->sizeHint().height() + uiMetric(2);
    setFixedHeight(height);
    setMinimumHeight(height);
    addActions(m_controls->actions());
}

void CommentAudioLabel::setFile(CommentFile *file)
{
    if (!file)
        return;
    m_url = file->fileUrl();
    m_dataId = file->id();
    m_controls->setAudio(m_url, file->duration(), file->audioWaveForm());
}

bool CommentAudioLabel::createPlayer()
{
    if (m_player)
        return true;
    if (!CommentMediaSource::isServiceMedia(m_url)) {
        CommentMediaSource::logRefused(logName, m_url);
        return false;
    }
    m_player = new MediaPlayer(this);
    m_player->setFile(m_url);
    m_player->setNotifyInterval(notifyIntervalMs);
    m_player->setFetchWhole(fetchWholeBytes);
    m_controls->setPlayer(m_player);
    connect(m_player, &MediaPlayer::started, this, &CommentAudioLabel::onStartedPlay);
    connect(m_player, &MediaPlayer::stopped, this, &CommentAudioLabel::onStoppedPlay);
    connect(m_player, &MediaPlayer::error, this, &CommentAudioLabel::onError);
    return true;
}

void CommentAudioLabel::onPlayPauseButton()
{
    if (!createPlayer())
        return;
    if (m_player->isPlaying()) {
        if (m_player->isPaused())
            emit startedPlaying(m_dataId);
        m_player->togglePause();
        return;
    }
    // A loaded file starts inside play(): the spinner must already turn.
    showSpinner();
    m_player->play();
    emit startedPlaying(m_dataId);
}

void CommentAudioLabel::onCurrentPositionChanged(qint64 position)
{
    m_position = position;
    if (!m_player) {
        if (!createPlayer())
            return;
    } else if (m_player->isPlaying() && !m_player->isPaused()) {
        return;
    } else if (m_player->isPlaying()) {
        m_player->pause(false);
        emit startedPlaying(m_dataId);
        return;
    }
    showSpinner();
    m_player->play();
    emit startedPlaying(m_dataId);
}

void CommentAudioLabel::onStartedPlay()
{
    m_awaitingStart = false;
    m_player->setPosition(m_position);
    hideSpinner();
}

void CommentAudioLabel::onStoppedPlay()
{
    // A stop before the start was reported ends the wait as well.
    if (m_awaitingStart)
        hideSpinner();
    m_awaitingStart = false;
}

void CommentAudioLabel::onError(const QString &message)
{
    if (m_awaitingStart || (m_spinner && m_spinner->isSpinning()))
        hideSpinner();
    m_awaitingStart = false;
    qWarning().noquote() << logName << "voice message" << m_dataId << "not played:" << message;
}

void CommentAudioLabel::onOtherStartedPlaying(qint64 otherDataId)
{
    if (otherDataId != m_dataId)
        pauseIfPlaying();
}

void CommentAudioLabel::pauseIfPlaying()
{
    if (m_player && m_player->isPlaying() && !m_player->isPaused())
        m_player->pause(true);
}

void CommentAudioLabel::showSpinner()
{
    if (!m_spinner) {
        m_spinner = new WaitingSpinnerWidget(this, true, true);
        m_spinner->setLineLength(uiMetric(7));
        m_spinner->setLineWidth(uiMetric(1));
        m_spinner->setInnerRadius(uiMetric(7));
    }
    m_awaitingStart = true;
    m_spinner->start();
}

void CommentAudioLabel::hideSpinner()
{
    if (m_spinner)
        m_spinner->stop();
}
