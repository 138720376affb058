#include "gallery/audioplayercontrolsadv.h"

#include "app/uimetrics.h"
#include "gallery/audiowavelabel.h"
#include "gallery/mediaplayer.h"
#include "recording/trimslider.h"
#include "widgets/clickablelabel.h"
#include "widgets/linkpolicy.h"
#include "widgets/pixmaputils.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// round(base font pixel size x n / 15), halves up, worked out at the call.
int computedMetric(int n)
{
    return int(std::floor(baseFontPixelSize * n / 15.0 + 0.5));
}
// The service's wave forms are bounded before use.
constexpr int maxWaveValues = 4096;
} // namespace

AudioPlayerControlsAdv::AudioPlayerControlsAdv(const QColor &foreground, const QColor &background,
                                               QWidget *parent)
    : PlayerControlsBase(parent), m_rightWidget(new QWidget(this)), m_timeLabel(new QLabel(this)),
      m_durationLabel(new QLabel(this)), m_nameLabel(new QLabel(this)), m_foreground(foreground),
      m_background(background), m_waveLabel(new AudioWaveLabel(this))
{
    m_nameLabel->setText(QString());
    m_slider->hide();
    initUi();
    auto *download = new QAction(tr("Download"), this);
    connect(download, &QAction::triggered, this, [this] {
        const QUrl url(m_url, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            qWarning().noquote() << "AudioPlayerControlsAdv: download not opened, scheme:"
                                 << scheme.left(32);
            return;
        }
        LinkPolicy::openLink(url);
    });
    addAction(download);
}

AudioPlayerControlsAdv::~AudioPlayerControlsAdv()
{
    delete m_waveLabel;
}

void AudioPlayerControlsAdv::initUi()
{
    m_playButton->setIconFontSize(uiMetric(25));
    m_playButton->setTextColor(Qt::black);
    m_playButton->setBackgroundColor(Qt::transparent);
    m_playButton->setHoverBackgroundColor(QColor(236, 236, 236));
    m_playButton->setCornerRadius(1 | 4, uiMetric(3));
    const int m10 = uiMetric(10);
    m_playButton->setContentsMargins(m10, m10, m10, m10);

    m_rightWidget->setCursor(Qt::PointingHandCursor);
    m_rightWidget->setObjectName(QStringLiteral("audioRightWidget"));
    m_rightWidget->setStyleSheet(
        QStringLiteral(".QWidget#audioRightWidget {background-color:rgba(0,0,0,0); }"));

    QFont font = m_timeLabel->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * 0.8));
    else
        font.setPointSizeF(font.pointSizeF() * 0.8);
    for (QLabel *label : {m_durationLabel, m_timeLabel, m_nameLabel})
        label->setFont(font);
    m_durationLabel->setStyleSheet(QStringLiteral("color: #999999"));
    m_timeLabel->setStyleSheet(QStringLiteral("color: #999999;"));
    m_nameLabel->setStyleSheet(
        QStringLiteral("color: #999999;font-style: italic;font-weight: normal;"));
    m_timeLabel->setMinimumHeight(m_durationLabel->sizeHint().height());
    m_nameLabel->setMinimumHeight(m_durationLabel->sizeHint().height());
    m_durationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_timeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_waveLabel->setAlignment(Qt::AlignCenter);

    auto *timeLine = new QHBoxLayout;
    timeLine->setContentsMargins(0, 0, 0, 0);
    timeLine->setSpacing(uiMetric(4));
    timeLine->addWidget(m_durationLabel);
    timeLine->addWidget(m_timeLabel);
    timeLine->addWidget(m_nameLabel);

    auto *right = new QVBoxLayout(m_rightWidget);
    right->setContentsMargins(m10, 0, m10, 0);
    right->setSpacing(0);
    right->addSpacing(uiMetric(4));
    right->addWidget(m_waveLabel, 0, Qt::AlignLeft);
    right->addSpacing(0);
    right->addLayout(timeLine);
    right->addSpacing(uiMetric(4) / 2);
    m_waveLabel->setContentsMargins(0, uiMetric(4), 0, uiMetric(4));

    updateWave();

    auto *row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_playButton);
    row->addWidget(m_rightWidget);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    setButtonGlyph(m_playButton, playGlyph);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QTimer::singleShot(0, this, [this] {
        m_panel->setObjectName(QStringLiteral("playerControlsWidget"));
        m_panel->setStyleSheet(
            QStringLiteral(".QWidget#playerControlsWidget { background-color: %1; border: 1px "
                           "solid %2; border-radius: %3px; } ")
                .arg(m_background.name(QColor::HexArgb),
                     QColor(222, 222, 222).name(QColor::HexArgb))
                .arg(uiMetric(3)));
        const int height = sizeHint().height();
        setFixedHeight(height);
        m_playButton->setFixedWidth(height);
    });

    connect(m_waveLabel, &AudioWaveLabel::audioFormClicked, this,
            &AudioPlayerControlsAdv::onWaveClicked);
    setMinimumWidth(computedMetric(150));
    m_durationLabel->show();
    m_timeLabel->hide();
    PlayerControlsBase::initUi();
}

void AudioPlayerControlsAdv::setAudio(const QString &url, int duration,
                                      const QVector<int> &waveForm)
{
    m_url = url;
    const QVector<int> bounded = waveForm.mid(0, maxWaveValues);
    if (bounded != m_waveForm)
        m_waveForm = bounded;
    m_waveDuration = qMax(0, duration);
    m_durationLabel->setText(durationText(m_waveDuration));
    setDuration(m_waveDuration);
    updateWave();
}

void AudioPlayerControlsAdv::setPlayer(MediaPlayer *player)
{
    if (!player)
        return;
    PlayerControlsBase::setPlayer(player);
    connect(player, &MediaPlayer::started, this, [this] {
        m_durationLabel->hide();
        m_timeLabel->show();
    });
    connect(player, &MediaPlayer::stopped, this, [this] {
        m_timeLabel->hide();
        m_durationLabel->show();
    });
}

void AudioPlayerControlsAdv::setButtonGlyph(ClickableLabel *button, int glyph)
{
    if (!button)
        return;
    const QMargins margins(glyph == playGlyph ? uiMetric(5) : 0, 0, 0, 0);
    const double ratio = button->devicePixelRatioF();
    const QPixmap icon =
        PixmapUtils::awesomeIcon(glyph, uiMetric(25), Qt::white, margins, 0, 1.0 / ratio);
    const int side = computedMetric(45);
    button->setPixmap(PixmapUtils::iconOnCircle(icon, QSize(side, side), m_foreground));
}

QString AudioPlayerControlsAdv::durationText(qint64 ms)
{
    ms = qMax<qint64>(0, ms);
    return QStringLiteral("%1:%2")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms % 60000) / 1000, 2, 10, QLatin1Char('0'));
}

int AudioPlayerControlsAdv::playedCount(int values, qint64 duration, qint64 position)
{
    if (position <= 0 || values <= 0)
        return 0;
    const float parts = qMax(1.0f, float(duration) / float(position));
    return qMin(values, int(float(values) / parts));
}

void AudioPlayerControlsAdv::updatePositionText()
{
    m_timeLabel->setText(timeText(m_position) + QLatin1Char('/') + timeText(m_duration));
    updateWave();
}

void AudioPlayerControlsAdv::updateDurationText()
{
    updatePositionText();
}

void AudioPlayerControlsAdv::updateWave()
{
    const int n = m_waveForm.size();
    if (n <= 0)
        return;
    const QPixmap picture =
        PixmapUtils::audioWavePixmap(m_waveForm, QSize(uiMetric(180), computedMetric(28)),
                                     m_foreground, playedCount(n, m_waveDuration, m_position));
    m_waveLabel->setPixmap(picture);
}

void AudioPlayerControlsAdv::onWaveClicked(int x)
{
    const QPixmap picture = m_waveLabel->pixmap(Qt::ReturnByValue);
    if (picture.isNull() || picture.width() <= 0)
        return;
    const double logicalWidth = picture.width() / picture.devicePixelRatioF();
    const qint64 target =
        qMin<qint64>(qint64(qMax(0, x) / logicalWidth * double(m_waveDuration)), m_waveDuration);
    setPosition(target);
    emit currentPositionChanged(m_position);
}
