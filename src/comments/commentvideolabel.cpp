#include "comments/commentvideolabel.h"

#include "app/uimetrics.h"
#include "comments/inlinevideoplayback.h"
#include "gallery/displayvideo.h"

#include <QBitmap>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {
const char *const logName = "CommentVideoLabel";
const QColor badgeColour(150, 150, 150);

enum CornerFlag
{
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 4,
    BottomRight = 8
};

// The outline of the picture, 1.5 pixels inside the label, with a quadratic curve of
// radius r at each flagged corner.
QPainterPath maskPath(const QRectF &box, double r, int corners)
{
    const double left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (corners & TopLeft)
        path.moveTo(left, top + r);
    else
        path.moveTo(left, top);
    if (corners & TopLeft)
        path.quadTo(left, top, left + r, top);
    if (corners & TopRight) {
        path.lineTo(right - r, top);
        path.quadTo(right, top, right, top + r);
    } else {
        path.lineTo(right, top);
    }
    if (corners & BottomRight) {
        path.lineTo(right, bottom - r);
        path.quadTo(right, bottom, right - r, bottom);
    } else {
        path.lineTo(right, bottom);
    }
    if (corners & BottomLeft) {
        path.lineTo(left + r, bottom);
        path.quadTo(left, bottom, left, bottom - r);
    } else {
        path.lineTo(left, bottom);
    }
    path.closeSubpath();
    return path;
}
} // namespace

CommentVideoLabel::CommentVideoLabel(const QString &url, qint64 authorId, const QDateTime &date,
                                     QWidget *parent)
    : CommentImageLabel(parent), m_authorId(authorId), m_date(date)
{
    init();
    m_playback->setSource(url);
}

CommentVideoLabel::CommentVideoLabel(QWidget *parent) : CommentImageLabel(parent)
{
    init();
}

void CommentVideoLabel::init()
{
    m_playback = new InlineVideoPlayback(this, new QHBoxLayout(this), hideControlsMs, logName);
    connect(this, &CommentImageLabel::clicked, this, &CommentVideoLabel::startPlay);
    setMouseTracking(true);
    connect(m_playback, &InlineVideoPlayback::fullScreenRequested, this,
            &CommentVideoLabel::displayFullScreen);
    // The badge belongs to the idle preview: the player's controls take its place.
    connect(m_playback, &InlineVideoPlayback::playerCreated, this, [this] {
        m_hovered = false;
        update();
    });

    QFont font = this->font();
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : baseFontPixelSize;
    font.setPixelSize(pixelSize - uiMetric(2) >= 1 ? pixelSize - uiMetric(2) : baseFontPixelSize);
    m_durationLabel.setFont(font);
    m_durationLabel.setStyleSheet(QStringLiteral(
        "color: #ffffff; background-color: rgba(255,0,0,0%);margin: -1px 2px -1px 2px;"));
    m_durationLabel.setTextFormat(Qt::PlainText);
    m_durationLabel.hide();
}

CommentVideoLabel::~CommentVideoLabel() = default;

QString CommentVideoLabel::url() const
{
    return m_playback->source();
}

void CommentVideoLabel::setVideo(const QString &url, qint64 authorId, const QDateTime &date)
{
    m_playback->setSource(url);
    m_authorId = authorId;
    m_date = date;
}

void CommentVideoLabel::setDurationText(const QString &text)
{
    m_durationLabel.setText(text);
    m_durationLabel.setFixedSize(m_durationLabel.sizeHint());
}

void CommentVideoLabel::setCorners(int corners)
{
    m_corners = corners & 15;
    m_maskRect = QRect();
    if (m_corners == 0)
        clearMask();
    update();
}

void CommentVideoLabel::setPlayIconSize(const QSize &size)
{
    m_playback->setPlayIconSize(size);
}

void CommentVideoLabel::startPlay()
{
    m_playback->startPlay();
}

void CommentVideoLabel::stopPlay()
{
    m_playback->stopPlay();
}

void CommentVideoLabel::displayFullScreen()
{
    DisplayVideo *viewer = m_playback->displayFullScreen(int(m_authorId), m_date, m_filePath);
    if (!viewer)
        return;
    const QPointer<DisplayVideo> guarded(viewer);
    connect(this, &CommentVideoLabel::resetOnUpdate, viewer, [this, guarded] {
        qDebug() << "CommentVideoLabel::resetOnUpdate";
        m_playback->takeBackPlayer(guarded.data());
    });
    viewer->show();
    emit videoViewerOpened(viewer);
}

bool CommentVideoLabel::event(QEvent *event)
{
    if (m_playback && m_playback->isPlayerPending()) {
        if (event->type() == QEvent::Enter) {
            m_hovered = true;
            update();
        } else if (event->type() == QEvent::Leave) {
            m_hovered = false;
            update();
        }
    }
    return CommentImageLabel::event(event);
}

void CommentVideoLabel::mouseMoveEvent(QMouseEvent *event)
{
    CommentImageLabel::mouseMoveEvent(event);
    m_playback->showPlayerControls();
}

void CommentVideoLabel::resizeEvent(QResizeEvent *event)
{
    CommentImageLabel::resizeEvent(event);
    if (layout())
        layout()->invalidate();
    m_playback->placeControls();
}

void CommentVideoLabel::updateMask(double ratio)
{
    const QRect box = rect();
    if (m_corners == 0 || box == m_maskRect || box.isEmpty())
        return;
    m_maskRect = box;
    ++m_maskBuilds;
    const double r = uiMetric(1) + uiMetric(3) + 0.5;
    const QPainterPath path = maskPath(
        QRectF(box.x() + 1.5, box.y() + 1.5, box.width() - 3, box.height() - 3), r, m_corners);
    QPixmap picture(box.size());
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.drawPath(path);
    }
    QBitmap bitmap = QBitmap::fromImage(picture.toImage(), Qt::MonoOnly);
    bitmap.setDevicePixelRatio(ratio);
    setMask(bitmap);
}

void CommentVideoLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double ratio = painter.device()->devicePixelRatioF();
    updateMask(ratio);
    const QRect box = rect();
    QImage overlay(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    overlay.setDevicePixelRatio(ratio);
    overlay.fill(Qt::transparent);
    if (m_hovered && m_playback->isPlayerPending()) {
        const QSize badge = m_durationLabel.sizeHint();
        const QPoint at(box.x() + 8, box.y() + badge.height() / 2);
        QPainter on(&overlay);
        on.setRenderHint(QPainter::Antialiasing);
        on.setPen(badgeColour);
        on.setBrush(badgeColour);
        on.drawRoundedRect(QRect(at, badge), uiMetric(3), uiMetric(3));
        m_durationLabel.render(&on, at, QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (!shown.isNull())
        painter.drawPixmap(box.topLeft(), shown);
    painter.drawImage(box.topLeft(), overlay);
}
