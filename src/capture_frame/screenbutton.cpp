#include "capture_frame/screenbutton.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "settings/settings.h"

#include <QHash>
#include <QPainter>

#include <functional>

namespace {

const char *const plainStyle =
    "ScreenButton {background-color: %1; color: %2; border-radius: %5px;}:hover "
    "{background-color: %3; color: %4; border-radius: %5px;}:checked { background-color: %3; "
    "color: %4; border-radius: %5px;} ";
const char *const toolStyle =
    "ScreenButton {background-color: %1; color: %2; border-radius: %5px;}:hover "
    "{background-color: %3; color: %4; border-radius: %5px;}:checked { background-color: %3; "
    "color: %6; border-radius: %5px;} ";

QString filled(const char *style)
{
    return QString::fromLatin1(style).arg(
        QColor(0, 0, 0, 191).name(QColor::HexArgb), QColor(0xdd, 0xdd, 0xdd).name(QColor::HexArgb),
        QColor(100, 100, 100, 200).name(QColor::HexArgb), QColor(Qt::white).name(QColor::HexArgb),
        QString::number(uiMetric(2)));
}

// The current colour of each colour tool, read from the settings on every call.
const QHash<QChar, std::function<QColor()>> &toolColours()
{
    static const QHash<QChar, std::function<QColor()>> colours{
        {QChar('Q'), [] { return Globals::instance()->settings()->rectangleColor(); }},
        {QChar('W'), [] { return Globals::instance()->settings()->arrowColor(); }},
        {QChar('E'), [] { return Globals::instance()->settings()->lineColor(); }},
        {QChar('A'), [] { return Globals::instance()->settings()->textColor(); }},
        {QChar('S'), [] { return Globals::instance()->settings()->polylineColor(); }}};
    return colours;
}

} // namespace

ScreenButton::ScreenButton(QChar glyph, const QColor &colour, const QString &hint, QChar key,
                           bool checkable, QWidget *parent)
    : QPushButton(parent), m_glyph(glyph), m_colour(colour), m_hint(hint), m_key(key)
{
    setCheckable(checkable);
    setFixedSize(uiMetric(30), uiMetric(30));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setContentsMargins(0, 0, 0, 0);
    QFont f = font();
    f.setFamily(QStringLiteral("fontello"));
    f.setPixelSize(qMax(1, int(height() * 0.5) - uiMetric(2)));
    setFont(f);
    setStyleSheet(filled(plainStyle));
    setText(glyph);
    updateStyleSheet();
}

void ScreenButton::updateStyleSheet()
{
    const auto it = toolColours().constFind(m_key);
    if (it == toolColours().constEnd())
        return;
    setStyleSheet(filled(toolStyle).arg((*it)().name()));
}

void ScreenButton::setState(ScreenButton::ButtonState state)
{
    if (!isCheckable())
        return;
    setChecked(false);
    m_state = state;
    setText(state == ToolState ? QString(m_glyph) : QString());
    updateStyleSheet();
}

void ScreenButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (m_state != ColorState)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int d = qRound(height() * 0.5);
    const QRect circle((width() - 1) / 2 - (d - 1) / 2, (height() - 1) / 2 - (d - 1) / 2, d, d);
    painter.setPen(m_colour);
    painter.setBrush(m_colour);
    painter.drawEllipse(circle);
}
