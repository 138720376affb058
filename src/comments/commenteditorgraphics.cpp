#include "comments/commenteditorgraphics.h"

#include "app/uimetrics.h"
#include "comments/commentmediasource.h"
#include "comments/inlinevideoplayback.h"
#include "gallery/displayimage.h"
#include "gallery/displayvideo.h"
#include "gallery/videoplayercontrols.h"
#include "widgets/fontellobutton.h"

#include <QDateTime>
#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

namespace {
const char *const logName = "CommentEditorGraphics";
constexpr int captionLetter = 0x54; // "T"
} // namespace

CommentEditorGraphics::CommentEditorGraphics(QWidget *parent)
    : CommentImageLabel(parent),
      m_playback(new InlineVideoPlayback(this, new QVBoxLayout(this), hideControlsMs, logName))
{
    connect(this, &CommentImageLabel::clicked, this, &CommentEditorGraphics::startPlay);
    setMouseTracking(true);
    connect(m_playback, &InlineVideoPlayback::fullScreenRequested, this,
            &CommentEditorGraphics::displayFullScreen);

    m_closeButton = makeButton(Fontello::trash_empty);
    connect(m_closeButton, &QPushButton::clicked, this, &CommentEditorGraphics::closed);
    m_captionButton = makeButton(captionLetter);
    connect(m_captionButton, &QPushButton::clicked, this, &CommentEditorGraphics::caption);
    m_playback->playIcon()->hide();
}

FontelloButton *CommentEditorGraphics::makeButton(int symbol)
{
    auto *button =
        new FontelloButton(Fontello::Charset(symbol), uiMetric(32), uiMetric(16), uiMetric(3), 1,
                           this, Qt::white, QColor(0, 0, 0, 85), Qt::white, Qt::black, Qt::white);
    button->hide();
    return button;
}

void CommentEditorGraphics::setSource(const QString &source)
{
    m_playback->setSource(source);
}

QString CommentEditorGraphics::source() const
{
    return m_playback->source();
}

void CommentEditorGraphics::setVideoMode()
{
    m_isVideo = true;
    m_playback->playIcon()->show();
}

void CommentEditorGraphics::setPlayIconSize(const QSize &size)
{
    m_playback->setPlayIconSize(size);
}

void CommentEditorGraphics::startPlay()
{
    if (m_isVideo) {
        m_playback->startPlay();
        return;
    }
    const QString source = m_playback->source();
    if (!CommentMediaSource::isServiceMedia(source)) {
        CommentMediaSource::logRefused(logName, source);
        return;
    }
    auto *viewer = new DisplayImage(source, -1, QDateTime::currentDateTime(), this);
    viewer->show();
    emit imageViewerOpened(viewer);
}

void CommentEditorGraphics::stopPlay()
{
    m_playback->stopPlay();
}

void CommentEditorGraphics::displayFullScreen()
{
    DisplayVideo *viewer =
        m_playback->displayFullScreen(-1, QDateTime::currentDateTime(), m_filePath);
    if (!viewer)
        return;
    viewer->show();
    emit videoViewerOpened(viewer);
}

bool CommentEditorGraphics::event(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        m_captionButton->show();
        m_captionButton->raise();
        m_closeButton->show();
        m_closeButton->raise();
        if (m_playback->isPlayerPending())
            update();
    } else if (event->type() == QEvent::Leave) {
        m_captionButton->hide();
        m_closeButton->hide();
        if (m_playback->isPlayerPending())
            update();
    }
    return CommentImageLabel::event(event);
}

void CommentEditorGraphics::mouseMoveEvent(QMouseEvent *event)
{
    CommentImageLabel::mouseMoveEvent(event);
    m_playback->showPlayerControls();
}

void CommentEditorGraphics::placeButtons()
{
    m_captionButton->move(uiMetric(15), uiMetric(15));
    m_closeButton->move(width() - 1 - uiMetric(47), uiMetric(15));
}

void CommentEditorGraphics::resizeEvent(QResizeEvent *event)
{
    CommentImageLabel::resizeEvent(event);
    if (layout())
        layout()->invalidate();
    m_playback->placeControls();
    placeButtons();
    if (m_captionAtFirstResize) {
        m_captionAtFirstResize = false;
        emit caption();
    }
}
