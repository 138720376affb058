#include "gallery/videoplayercontrols.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/mediaplayer.h"
#include "kits/qtawesome.h"
#include "recording/trimslider.h"
#include "widgets/clickablelabel.h"
#include "widgets/fontello.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor buttonHover(160, 160, 160, 160);
const QString panelName = QStringLiteral("playerControlsWidget");
} // namespace

VideoPlayerControls::VideoPlayerControls(QWidget *parent, bool viewerLayout)
    : PlayerControlsBase(parent), m_fullScreenButton(viewerLayout ? nullptr : new ClickableLabel),
      m_positionLabel(new QLabel), m_durationLabel(new QLabel),
      m_shareButton(viewerLayout ? new ClickableLabel(this) : nullptr), m_viewerLayout(viewerLayout)
{
    initUi();
}

VideoPlayerControls::~VideoPlayerControls()
{
    delete m_fullScreenButton;
}

QString VideoPlayerControls::shareText() const
{
    return QString(QChar(ushort(Fontello::share & 0xffff))) + QStringLiteral(" Share");
}

void VideoPlayerControls::initUi()
{
    if (m_viewerLayout)
        initViewerLayout();
    else
        initCompactLayout();
    for (ClickableLabel *button : {m_playButton, m_fullScreenButton}) {
        if (!button)
            continue;
        button->setBackgroundColor(Qt::transparent);
        button->setHoverBackgroundColor(buttonHover);
    }
    setButtonGlyph(m_playButton, playGlyph);
    setButtonGlyph(m_fullScreenButton, expandGlyph);
    QFont font = m_durationLabel->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * 0.75));
    else
        font.setPointSizeF(font.pointSizeF() * 0.75);
    m_positionLabel->setFont(font);
    m_durationLabel->setFont(font);
    PlayerControlsBase::initUi();
}

void VideoPlayerControls::initViewerLayout()
{
    auto *row = new QHBoxLayout(m_panel);
    row->setSpacing(uiMetric(7));
    row->setContentsMargins(uiMetric(15), uiMetric(7), uiMetric(15), uiMetric(7));
    auto *playBox = new QHBoxLayout;
    playBox->addWidget(m_playButton);
    row->addLayout(playBox);
    auto *sliderBox = new QHBoxLayout;
    sliderBox->setContentsMargins(0, 0, 0, 0);
    sliderBox->setSpacing(0);
    sliderBox->addWidget(m_slider, 1, Qt::AlignVCenter);
    sliderBox->addSpacing(uiMetric(10));
    sliderBox->addWidget(m_positionLabel);
    sliderBox->addSpacing(uiMetric(5));
    sliderBox->addWidget(new QLabel(QStringLiteral("/"), this));
    sliderBox->addSpacing(uiMetric(5));
    sliderBox->addWidget(m_durationLabel);
    sliderBox->addSpacing(uiMetric(5));
    row->addLayout(sliderBox);
    auto *shareBox = new QHBoxLayout;
    shareBox->addWidget(m_shareButton);
    m_shareButton->setEnabled(false);
    m_shareButton->hide();
    row->addLayout(shareBox);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QTimer::singleShot(0, this, [this] {
        m_panel->setObjectName(panelName);
        m_panel->setStyleSheet(
            QStringLiteral(".QWidget#playerControlsWidget { background-color: #a0202020; border: "
                           "0px solid transparent; border-radius: %1px; } QWidget { color: "
                           "#f0f0f0; }")
                .arg(uiMetric(10)));
        setFixedHeight(sizeHint().height());
    });
    setMinimumWidth(uiMetric(150));
}

void VideoPlayerControls::initCompactLayout()
{
    auto *row = new QHBoxLayout(m_panel);
    row->setSpacing(uiMetric(7));
    row->setContentsMargins(0, 0, 0, 0);
    auto *playBox = new QVBoxLayout;
    playBox->addStretch();
    playBox->addWidget(m_playButton);
    playBox->addStretch();
    row->addLayout(playBox);
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addSpacing(uiMetric(7));
    auto *times = new QHBoxLayout;
    times->addWidget(m_positionLabel);
    times->addStretch();
    times->addWidget(m_durationLabel);
    middle->addLayout(times);
    middle->addSpacing(uiMetric(7));
    middle->addWidget(m_slider);
    middle->addSpacing(uiMetric(7) + uiMetric(2));
    row->addLayout(middle);
    auto *fullBox = new QVBoxLayout;
    fullBox->addStretch();
    fullBox->addWidget(m_fullScreenButton);
    fullBox->addStretch();
    row->addLayout(fullBox);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QTimer::singleShot(0, this, [this, row] {
        const QSize hint = m_panel->sizeHint();
        m_panel->setObjectName(panelName);
        m_panel->setStyleSheet(
            QStringLiteral(".QWidget#playerControlsWidget { background-color: #a0202020; border: "
                           "1px solid grey; border-radius: %1px; } QWidget { color: #f0f0f0; }")
                .arg(uiMetric(3)));
        const int k = hint.height() / 2 - uiMetric(7);
        row->setContentsMargins(k, 0, k, 0);
        setFixedHeight(sizeHint().height());
    });
    setMinimumWidth(uiMetric(150));
    connect(m_fullScreenButton, &ClickableLabel::clicked, this,
            &VideoPlayerControls::fullScreenRequested);
}

void VideoPlayerControls::setPlayer(MediaPlayer *player)
{
    if (!player)
        return;
    connect(this, &PlayerControlsBase::playStopRequested, player, &MediaPlayer::togglePause);
    PlayerControlsBase::setPlayer(player);
}

void VideoPlayerControls::setButtonGlyph(ClickableLabel *button, int glyph)
{
    if (!button)
        return;
    const int side = uiMetric(30);
    QVariantMap options;
    options.insert(QStringLiteral("color"), QColor(Qt::white));
    const QPixmap icon = Globals::instance()->awesome()->icon(glyph, options).pixmap(side, side);
    const int circle = qRound(1.5 * side);
    button->setCircleBackgroundPixmap(icon, QSize(circle, circle));
}

bool VideoPlayerControls::isCursorOutside() const
{
    const QPoint local = m_panel->mapFromGlobal(QCursor::pos());
    return !QRect(0, 0, m_panel->width(), m_panel->height()).contains(local);
}

void VideoPlayerControls::enableShare()
{
    if (!m_viewerLayout || !m_shareButton || m_shareButton->isEnabled() ||
        !m_shareButton->isHidden())
        return;
    QFont font = m_shareButton->font();
    font.setFamily(QStringLiteral("fontello"));
    m_shareButton->setFont(font);
    m_shareButton->setText(shareText());
    m_shareButton->setHoverTextColor(Qt::white);
    m_shareButton->setBackgroundColor(Qt::transparent);
    m_shareButton->setHoverBackgroundColor(Qt::darkGray);
    m_shareButton->setTextColor(Qt::gray);
    m_shareButton->setCornerRadius(15, uiMetric(3));
    setFixedWidth(width() + uiMetric(100));
    m_shareButton->setEnabled(true);
    const int h = sizeHint().height();
    const int o = int(h / 2.5);
    const int t = o / 3;
    font.setPixelSize(qMax(1, o - t));
    m_shareButton->setFont(font);
    m_shareButton->setContentsMargins(t / 2, t / 2, t / 2, t / 2);
    m_shareButton->setFixedSize(m_shareButton->sizeHint().width() + uiMetric(10), o + 2 * (t / 2));
    m_shareButton->show();
    connect(m_shareButton, &ClickableLabel::clicked, this, [this] {
        if (!m_trimMode) {
            emit shareVideo();
            return;
        }
        m_slider->emitTrimmedRange();
        emit trimVideo();
    });
    connect(this, &PlayerControlsBase::trimmed, this, [this](bool on) {
        m_shareButton->setText(on ? QStringLiteral("Trim") : shareText());
        m_trimMode = on;
    });
}

void VideoPlayerControls::updatePositionText()
{
    m_positionLabel->setText(timeText(m_position));
}

void VideoPlayerControls::updateDurationText()
{
    if (m_duration == 0) {
        m_durationLabel->setText(QStringLiteral("--:--"));
        return;
    }
    const QString text = timeText(m_duration);
    m_durationLabel->setText(text);
    if (m_viewerLayout)
        m_positionLabel->setMinimumWidth(
            QFontMetrics(m_durationLabel->font()).horizontalAdvance(text) + 2);
}
