#include "taskbar/minimalbarwindow.h"

#include "app/screengeometry.h"
#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "taskbar/quicklineedit.h"
#include "widgets/clickablelabel.h"
#include "widgets/verticallabel.h"

#include <QBoxLayout>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStyleOption>

namespace {
const char *const settingsGroup = "MinimalBarWindow";
const char *const positionKey = "position";
const char *const orientationKey = "orientation";
} // namespace

MinimalBarWindow::MinimalBarWindow(QWidget *parent)
    : QWidget(parent), m_startStop(new ClickableLabel(this)), m_taskLabel(new VerticalLabel(this)),
      m_noteEditor(new QuickLineEdit(this)), m_timeLabel(new VerticalLabel(this))
{
    m_taskLabel->setTextFormat(Qt::PlainText);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_ShowWithoutActivating);
    readSettings();
    setStyleSheet(
        QStringLiteral("background-color: %1;color: white;").arg(barColor().name(QColor::HexArgb)));
    applyOrientation();

    QFont small = font();
    small.setPixelSize(qRound(0.8 * QFontInfo(font()).pixelSize()));
    m_taskLabel->setFont(small);
    m_noteEditor->setFont(small);
    m_timeLabel->setFont(small);

    m_noteEditor->hide();
    m_noteEditor->addFinishingObject(m_startStop);
    m_noteEditor->setIconColors(barColor(), barColor().lighter(150));
    m_noteEditor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noteEditor->applyStyleSheet(
        QStringLiteral(
            "QLineEdit { border: 1px solid #505050; border-radius: %1px; padding: 1px; }")
            .arg(uiMetric(3)));

    m_startStop->setBackgroundColor(barColor());
    m_startStop->setHoverBackgroundColor(barColor());
    connect(m_startStop, &ClickableLabel::clicked, this, &MinimalBarWindow::startStopClicked);
    onTimerStopped();
    updateTaskLabel();
}

MinimalBarWindow::~MinimalBarWindow()
{
    writeSettings();
}

QColor MinimalBarWindow::barColor()
{
    return QColor(0x25, 0x36, 0x4a);
}

QPoint MinimalBarWindow::defaultPosition()
{
    return QPoint(uiMetric(100), uiMetric(100));
}

QString MinimalBarWindow::taskText() const
{
    return m_ticketText + m_noteText;
}

void MinimalBarWindow::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    const QVariant stored = settings.value(QLatin1String(positionKey), defaultPosition());
    QPoint position = stored.toPoint();
    if (stored.userType() != QMetaType::QPoint || !screenAt(position))
        position = defaultPosition();
    const int orientation = settings.value(QLatin1String(orientationKey), int(Horizontal)).toInt();
    m_orientation = orientation == Vertical ? Vertical : Horizontal;
    move(position);
}

void MinimalBarWindow::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    settings.setValue(QLatin1String(positionKey), pos());
    settings.setValue(QLatin1String(orientationKey), m_orientation);
}

void MinimalBarWindow::applyOrientation()
{
    delete m_layout;
    const bool horizontal = m_orientation == Horizontal;
    m_layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    const int across = uiMetric(4);
    const int along = uiMetric(8);
    if (horizontal) {
        m_layout->setContentsMargins(along, across, along, across);
        setFixedSize(uiMetric(330), uiMetric(25));
    } else {
        m_layout->setContentsMargins(across, along, across, along);
        setFixedSize(uiMetric(25), uiMetric(330));
    }
    m_taskLabel->setDirection(m_orientation);
    m_timeLabel->setDirection(m_orientation);
    m_layout->setSpacing(uiMetric(4));
    m_layout->addWidget(m_startStop, 0);
    m_layout->addWidget(m_taskLabel, 1);
    m_layout->addWidget(m_noteEditor, 1);
    m_layout->addWidget(m_timeLabel, 0);
}

void MinimalBarWindow::showButtonPictures(const QString &normal, const QString &hover)
{
    const QSize size(uiMetric(16), uiMetric(16));
    m_startStop->setScaledPixmaps(QPixmap(normal), size, QPixmap(hover));
}

void MinimalBarWindow::onTimerStarted()
{
    showButtonPictures(QStringLiteral(":/assets/images/stop_button.png"),
                       QStringLiteral(":/assets/images/stop_button_hover.png"));
}

void MinimalBarWindow::onTimerStopped()
{
    showButtonPictures(QStringLiteral(":/assets/images/start_button.png"),
                       QStringLiteral(":/assets/images/start_button_hover.png"));
}

void MinimalBarWindow::setSpentTime(int seconds)
{
    m_timeLabel->setText(formatDuration(seconds));
}

void MinimalBarWindow::setTaskText(QString ticketNum, QString note)
{
    m_ticketText = ticketNum;
    m_noteText = note;
    updateTaskLabel();
}

void MinimalBarWindow::updateTaskLabel()
{
    const QString text = taskText();
    m_taskLabel->setText(text);
    m_startStop->setEnabled(!text.isEmpty());
}

bool MinimalBarWindow::crossesSideEdge(const QRect &rect, const QRect &area)
{
    const auto straddles = [&](int edge) { return rect.left() < edge && edge < rect.right(); };
    return straddles(area.left()) || straddles(area.right());
}

bool MinimalBarWindow::fitsVertically(const QRect &rect, const QRect &area)
{
    const int spare = uiMetric(45);
    return rect.top() > area.top() + spare && rect.bottom() < area.bottom() - spare;
}

QRect MinimalBarWindow::turnedRect(const QRect &rect, const QPoint &mouse, const QPoint &press)
{
    return QRect(mouse.x() - press.y(), mouse.y() - press.x(), rect.height(), rect.width());
}

bool MinimalBarWindow::turnedFitsHorizontally(const QRect &turned, const QRect &area)
{
    return !crossesSideEdge(turned, area) && turned.left() > area.left() &&
           turned.right() < area.right();
}

QRect MinimalBarWindow::holdAndSnap(QRect r, const QRect &desk, const QRect &area, int d)
{
    if (desk.isValid()) {
        if (r.left() < desk.left())
            r.moveLeft(desk.left());
        if (r.right() > desk.right())
            r.moveRight(desk.right());
        if (r.top() < desk.top())
            r.moveTop(desk.top());
        if (r.bottom() > desk.bottom())
            r.moveBottom(desk.bottom());
    }
    if (area.isValid()) {
        if (qAbs(r.left() - area.left()) < d)
            r.moveLeft(area.left());
        if (qAbs(r.right() - area.right()) < d)
            r.moveRight(area.right());
        if (qAbs(r.top() - area.top()) < d)
            r.moveTop(area.top());
        if (qAbs(r.bottom() - area.bottom()) < d)
            r.moveBottom(area.bottom());
    }
    return r;
}

void MinimalBarWindow::moveFloatingWindow(QPoint mouse)
{
    QScreen *screen = screenAt(geometry().center());
    if (!screen)
        screen = m_screen;
    if (!screen)
        screen = primaryScreen();
    m_screen = screen;
    const QRect area = screen ? screenAvailableGeometry(screen) : QRect();
    const QRect desk = screen ? availableVirtualGeometry() : QRect();

    const QPoint press(m_pressX, m_pressY);
    const QRect candidate(mouse - press, size());
    int orientation = m_orientation;
    if (area.isValid()) {
        if (orientation == Horizontal) {
            if (crossesSideEdge(candidate, area) && fitsVertically(candidate, area))
                orientation = Vertical;
        } else if (turnedFitsHorizontally(turnedRect(candidate, mouse, press), area)) {
            orientation = Horizontal;
        }
    }
    if (orientation != m_orientation) {
        m_orientation = orientation;
        applyOrientation();
        std::swap(m_pressX, m_pressY);
    }
    const QRect target(mouse - QPoint(m_pressX, m_pressY), size());
    move(holdAndSnap(target, desk, area, uiMetric(22)).topLeft());
}

void MinimalBarWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressX = qRound(event->localPos().x());
    m_pressY = qRound(event->localPos().y());
    event->accept();
}

void MinimalBarWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    moveFloatingWindow(event->screenPos().toPoint());
    event->accept();
}

void MinimalBarWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (!m_dragging)
        emit raiseMainWindow();
    setCursor(Qt::ArrowCursor);
    m_pressed = false;
    m_dragging = false;
    event->accept();
}

void MinimalBarWindow::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
