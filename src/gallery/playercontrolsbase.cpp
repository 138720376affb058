#include "gallery/playercontrolsbase.h"

#include "gallery/mediaplayer.h"
#include "recording/trimslider.h"
#include "widgets/clickablelabel.h"

#include <limits>

namespace {
constexpr qint64 secondsPerHour = 3600;
} // namespace

PlayerControlsBase::PlayerControlsBase(QWidget *parent)
    : QWidget(parent), m_panel(new QWidget), m_playButton(new ClickableLabel),
      m_slider(new TrimSlider(Qt::Horizontal))
{
    connect(m_slider, &TrimSlider::trimmed, this, &PlayerControlsBase::trimmed);
}

PlayerControlsBase::~PlayerControlsBase()
{
    delete m_playButton;
    delete m_slider;
}

void PlayerControlsBase::resetTimes()
{
    m_position = 0;
    m_duration = 0;
    updatePositionText();
    updateDurationText();
}

void PlayerControlsBase::initUi()
{
    resetTimes();
    m_slider->setRange(0, 0);
    connect(m_playButton, &ClickableLabel::clicked, this, &PlayerControlsBase::playStopRequested,
            Qt::UniqueConnection);
    connect(m_slider, &QAbstractSlider::sliderMoved, this, &PlayerControlsBase::sliderMoved,
            Qt::UniqueConnection);
}

void PlayerControlsBase::setPlayer(MediaPlayer *player)
{
    if (!player)
        return;
    connect(player, &MediaPlayer::positionChanged, this, &PlayerControlsBase::setPosition);
    connect(player, &MediaPlayer::started, this, &PlayerControlsBase::onStarted);
    connect(player, &MediaPlayer::paused, this, &PlayerControlsBase::setPaused);
    connect(player, &MediaPlayer::stoppedAt, this, &PlayerControlsBase::onStoppedAt);
    connect(player, &MediaPlayer::durationChanged, this, &PlayerControlsBase::setDuration);
    connect(this, &PlayerControlsBase::currentPositionChanged, player, &MediaPlayer::setPosition);
    connect(m_slider, &TrimSlider::pause, player, &MediaPlayer::pause, Qt::DirectConnection);
    connect(m_slider, &TrimSlider::trimmedRange, player, &MediaPlayer::setTimeRange,
            Qt::DirectConnection);
    connect(player, &MediaPlayer::stateChanged, m_slider, &TrimSlider::updateTrimPos,
            Qt::DirectConnection);
    connect(m_slider, &TrimSlider::play, player, &MediaPlayer::play, Qt::DirectConnection);
}

QString PlayerControlsBase::timeText(qint64 ms) const
{
    const qint64 s = qMax<qint64>(0, qMin(ms, m_duration)) / 1000;
    const qint64 h = s / secondsPerHour;
    const qint64 m = (s % secondsPerHour) / 60;
    const qint64 sec = s % 60;
    QString text;
    if (h > 0 || m_timeMode == 2)
        text = QString::number(h) + QLatin1Char(':');
    bool minutes = false;
    if (!text.isEmpty() || m > 0 || m_timeMode == 1) {
        text += QStringLiteral("%1:").arg(m, 2, 10, QLatin1Char('0'));
        minutes = true;
    }
    text += QStringLiteral("%1").arg(sec, minutes ? 2 : 1, 10, QLatin1Char('0'));
    return text;
}

void PlayerControlsBase::setDuration(qint64 duration)
{
    if (duration <= 0)
        return;
    // The slider's values are ints: longer media are cut to what it can hold.
    duration = qMin<qint64>(duration, std::numeric_limits<int>::max());
    m_duration = duration;
    m_slider->setMaximum(int(duration));
    m_timeMode = duration / 1000 < secondsPerHour ? 1 : 2;
    updateDurationText();
}

void PlayerControlsBase::setPosition(qint64 pos)
{
    pos = qBound<qint64>(0, pos, std::numeric_limits<int>::max());
    if (pos == m_position)
        return;
    m_position = pos;
    if (pos > m_duration)
        setDuration(pos);
    m_slider->setValueTrim(int(pos));
    updatePositionText();
}

void PlayerControlsBase::onStoppedAt(qint64)
{
    setPaused(true);
}

void PlayerControlsBase::onStarted()
{
    setButtonGlyph(m_playButton, pauseGlyph);
}

void PlayerControlsBase::setPaused(bool on)
{
    setButtonGlyph(m_playButton, on ? playGlyph : pauseGlyph);
}

void PlayerControlsBase::enableTrimmed()
{
    m_slider->initTrimSlider();
}

void PlayerControlsBase::resetTrim()
{
    m_slider->placeTrimHandles();
}

void PlayerControlsBase::sliderMoved(int pos)
{
    m_position = pos;
    emit currentPositionChanged(pos);
}
