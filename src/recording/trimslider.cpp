#include "recording/trimslider.h"

#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"
#include "widgets/pixmaputils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
// The player's states as the slider receives them.
constexpr int stoppedState = 0;
constexpr int playingState = 1;
constexpr int pausedState = 2;

int even(int designSize)
{
    return roundUpToEven(uiMetric(designSize));
}

QString sliderSheet(int grooveHeight, const QString &grooveColour, int handleSide,
                    const QString &handleMargin, int sideMargin)
{
    return QStringLiteral("QSlider::groove:horizontal { height: %1px; background: %2; "
                          "margin: %3px 0; border-radius: 0px; } "
                          "QSlider::handle:horizontal { background: #ffffff; width: %4px; "
                          "height: %4px; margin-top: -%5px; margin-bottom: -%5px; "
                          "border-radius: %6px; } "
                          "QSlider { margin-left: %7px; margin-right: %7px; }")
        .arg(grooveHeight)
        .arg(grooveColour)
        .arg(uiMetric(2))
        .arg(handleSide)
        .arg(handleMargin)
        .arg(uiMetric(3))
        .arg(sideMargin);
}
} // namespace

TrimSlider::TrimSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    connect(this, &QAbstractSlider::rangeChanged, this, [this](int min, int max) {
        if (max >= 1 && m_sliderMax >= 1) {
            m_rangeMin = min;
            m_rangeMax = max;
        }
    });
}

int TrimSlider::handleWidth() const
{
    return uiMetric(30) / 2;
}

int TrimSlider::valueAt(int position) const
{
    return QStyle::sliderValueFromPosition(m_rangeMin, m_rangeMax, position, m_span, false);
}

int TrimSlider::leftValue() const
{
    return m_leftHandle ? valueAt(m_leftHandle->x()) : minimum();
}

int TrimSlider::rightValue() const
{
    if (!m_rightHandle)
        return maximum();
    return valueAt(m_rightHandle->x() - handleWidth() - m_sliderHandleExtent);
}

void TrimSlider::initTrimSlider()
{
    if (m_trimEnabled)
        return;
    setFocusPolicy(Qt::NoFocus);
    const int w = handleWidth();
    const int h = uiMetric(30);
    const QColor idle(0xd0, 0xd0, 0xd0);
    const QColor hot(Qt::white);
    for (bool left : {true, false}) {
        auto *handle = new ClickableLabel(this);
        handle->setFixedSize(w, h);
        handle->setContentsMargins(0, 0, 0, 0);
        handle->setBackgroundColor(Qt::transparent);
        handle->setHoverBackgroundColor(Qt::transparent);
        handle->setPixmaps(PixmapUtils::trimHandleIcon(QSize(w, h), left, idle),
                           PixmapUtils::trimHandleIcon(QSize(w, h), left, hot));
        handle->show();
        handle->setMouseTracking(true);
        (left ? m_leftHandle : m_rightHandle) = handle;
    }
    setFixedHeight(h);
    m_handleY = 0;
    m_handleHeight = h;
    m_rightRestX = width() - w;
    m_leftHandle->move(0, 0);
    m_rightHandle->move(m_rightRestX, 0);
    m_leftHandle->installEventFilter(this);
    m_rightHandle->installEventFilter(this);
    m_trimEnabled = true;

    const int untrimmedMargin = (even(12) - even(5)) / 2;
    m_untrimmedSheet = sliderSheet(even(5), QStringLiteral("#ffffff"), even(12),
                                   QString::number(untrimmedMargin), w);
    // The trimmed handle is smaller than its groove: the margin's number is negative.
    const int trimmedMargin = (even(10) - even(30)) / 2;
    m_trimmedSheet = sliderSheet(even(30), QColor(0x38, 0x6a, 0xb3).name(QColor::HexArgb), even(10),
                                 QString::number(trimmedMargin), w);
    setStyleSheet(m_untrimmedSheet);
    connect(this, &TrimSlider::trimmed, this,
            [this](bool on) { setStyleSheet(on ? m_trimmedSheet : m_untrimmedSheet); });
    m_markHeight = uiMetric(2);
}

void TrimSlider::placeTrimHandles()
{
    if (!m_leftHandle || !m_rightHandle)
        return;
    m_leftHandle->move(0, m_handleY);
    m_rightHandle->move(m_rightRestX, m_handleY);
    update();
}

void TrimSlider::emitTrimmedRange()
{
    emit trimmedRange(leftValue(), rightValue());
}

void TrimSlider::resetTrimmedRange()
{
    emit trimmedRange(minimum(), maximum());
}

void TrimSlider::updateTrimPos(int state)
{
    m_playerState = state;
    if (m_trimEnabled && m_trimmed && state == playingState)
        emitTrimmedRange();
}

void TrimSlider::setValueTrim(int value)
{
    if (m_trimEnabled && m_trimmed && m_playerState == pausedState)
        return;
    setValue(value);
}

bool TrimSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove || (watched != m_leftHandle && watched != m_rightHandle))
        return QSlider::eventFilter(watched, event);
    auto *handle = static_cast<ClickableLabel *>(watched);
    if (!handle->isPressed())
        return true;
    const int step = qRound(static_cast<QMouseEvent *>(event)->localPos().x());
    if (step == 0)
        return true;
    if (handle == m_leftHandle)
        dragLeftHandle(step);
    else
        dragRightHandle(step);
    return true;
}

void TrimSlider::dragLeftHandle(int step)
{
    const int lx = m_leftHandle->x();
    const int rx = m_rightHandle->x();
    if (step < 0 && lx == 0)
        return;
    const int limit = rx - handleWidth() - m_sliderHandleWidth - 1;
    if (step > 0 && limit <= lx)
        return;
    const int x = qMax(0, qMin(lx + step, limit));
    m_leftHandle->move(x, m_handleY);
    afterHandleMove(leftValue());
}

void TrimSlider::dragRightHandle(int step)
{
    const int lx = m_leftHandle->x();
    const int rx = m_rightHandle->x();
    const int base = lx + m_sliderHandleWidth;
    if (step < 0 && rx <= base + 1)
        return;
    const int candidate = rx + step;
    const int x = candidate < m_rightRestX ? qMax(candidate, base + 1) : m_rightRestX;
    if (x < base + handleWidth()) {
        // The handles would overlap: the handle stays, the player still gets the whole range.
        resetTrimmedRange();
        emit pause(true);
        repaint();
        return;
    }
    m_rightHandle->move(x, m_handleY);
    afterHandleMove(rightValue());
}

void TrimSlider::afterHandleMove(int value)
{
    resetTrimmedRange();
    if (m_playerState == stoppedState)
        emit play();
    emit pause(true);
    repaint();
    setValue(value);
    emit sliderMoved(value);
}

void TrimSlider::mousePressEvent(QMouseEvent *event)
{
    const int x = qRound(event->localPos().x());
    const int lx = m_leftHandle ? m_leftHandle->x() : 0;
    const int rx = m_rightHandle ? m_rightHandle->x() : 0;
    const int shifted = x - handleWidth();
    if (m_trimEnabled && m_trimmed && (shifted <= lx || shifted > rx - m_sliderHandleExtent)) {
        event->accept();
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint point = event->localPos().toPoint();
    if (groove.contains(point) && !handle.contains(point)) {
        int position = x;
        if (m_trimEnabled)
            position = qMin(qMax(shifted, lx), rx - m_sliderHandleExtent - handleWidth());
        const int value = valueAt(position);
        setValue(value);
        emit sliderMoved(value);
        event->accept();
        return;
    }
    QSlider::mousePressEvent(event);
}

void TrimSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_trimEnabled && m_trimmed) {
        const int x = qRound(event->localPos().x());
        const int y = qRound(event->localPos().y());
        const int w = handleWidth();
        const int shifted = x - w;
        const int lx = m_leftHandle->x();
        const int right = m_rightHandle->x() - m_sliderHandleExtent / 2 - w;
        if (shifted < lx || shifted >= right) {
            const int leftStop = lx + w + m_sliderHandleExtent / 2;
            const QPoint point = shifted < leftStop ? QPoint(leftStop, y) : QPoint(right + w, y);
            QMouseEvent kept(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QSlider::mouseMoveEvent(&kept);
            event->accept();
            return;
        }
    }
    QSlider::mouseMoveEvent(event);
}

void TrimSlider::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void TrimSlider::paintEvent(QPaintEvent *event)
{
    if (!m_trimEnabled) {
        QSlider::paintEvent(event);
        return;
    }
    const int lx = m_leftHandle->x();
    const int rx = m_rightHandle->x();
    if (lx == 0 && rx == m_rightRestX) {
        QSlider::paintEvent(event);
        if (m_trimmed) {
            m_trimmed = false;
            emit trimmed(false);
        }
        return;
    }
    const int w = handleWidth();
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter painter(this);
    const QRect clip(QPoint(m_leftHandle->geometry().right(), m_handleY),
                     QPoint(rx - 1, m_handleY + m_handleHeight - 1));
    painter.setClipRect(clip);
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    // The cut parts: thin red lines outside the trim handles.
    painter.setClipping(false);
    const int middle = (option.rect.top() + option.rect.bottom()) / 2;
    painter.fillRect(QRect(QPoint(w, middle), QPoint(lx + w - 1, middle + m_markHeight - 1)),
                     Qt::red);
    painter.fillRect(QRect(QPoint(rx, middle), QPoint(width() - 1 - w, middle + m_markHeight)),
                     Qt::red);
    painter.setClipRect(clip);
    option.subControls = QStyle::SC_SliderHandle;
    if (tickPosition() != QSlider::NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    if (!m_trimmed) {
        m_trimmed = true;
        emit trimmed(true);
    }
}

void TrimSlider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    m_sliderMin = groove.left();
    m_sliderHandleExtent = handle.width() - 1;
    m_sliderHandleWidth = handle.width();
    m_sliderMax = groove.right() - handle.width() + 1;
    m_span = m_sliderMax - m_sliderMin;
    // A range set before the first resize is taken now.
    if (maximum() >= 1 && m_sliderMax >= 1) {
        m_rangeMin = minimum();
        m_rangeMax = maximum();
    }
    if (m_leftHandle && m_rightHandle) {
        m_leftHandle->move(0, 0);
        m_rightRestX = width() - m_leftHandle->width();
        m_rightHandle->move(m_rightRestX, 0);
    }
}
