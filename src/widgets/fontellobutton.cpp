#include "widgets/fontellobutton.h"

#include "app/uimetrics.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {

int defaultFontSize(Fontello::Charset symbol)
{
    return uiMetric(symbol == Fontello::cross ? 14 : 16);
}

QString argb(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

} // namespace

FontelloButton::FontelloButton(Fontello::Charset symbol, int size, QWidget *parent, bool square,
                               const QColor &color, const QColor &hoverBgColor,
                               const QColor &hoverTextColor)
    : QPushButton(parent)
{
    init(symbol, size, square, color, hoverBgColor, hoverTextColor);
}

FontelloButton::FontelloButton(QWidget *parent, Fontello::Charset symbol, int size, bool square,
                               const QColor &color, const QColor &hoverBgColor,
                               const QColor &hoverTextColor)
    : QPushButton(parent)
{
    init(symbol, size, square, color, hoverBgColor, hoverTextColor);
}

FontelloButton::FontelloButton(Fontello::Charset symbol, int size, int fontSize, int radius,
                               int borderWidth, QWidget *parent, const QColor &borderColor,
                               const QColor &bgColor, const QColor &color,
                               const QColor &hoverBgColor, const QColor &hoverTextColor)
    : QPushButton(parent), m_symbol(symbol), m_size(qMax(0, size)), m_square(radius <= 0),
      m_bgColor(bgColor), m_color(color), m_hoverBgColor(hoverBgColor),
      m_hoverTextColor(hoverTextColor), m_fontSize(fontSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeAndText();
    const QString sheet =
        borderedTemplate()
            .arg(QString::number(shownFontSize()), argb(m_bgColor), argb(m_color),
                 argb(m_hoverBgColor), argb(m_hoverTextColor), argb(borderColor))
            .arg(QString::number(qMax(0, borderWidth)), QString::number(qMax(0, radius)));
    setStyleSheet(sheet);
    setCursor(Qt::PointingHandCursor);
}

void FontelloButton::init(Fontello::Charset symbol, int size, bool square, const QColor &color,
                          const QColor &hoverBgColor, const QColor &hoverTextColor)
{
    setContentsMargins(0, 0, 0, 0);
    m_symbol = symbol;
    m_size = qMax(0, size);
    m_square = square;
    m_color = color;
    m_hoverBgColor = hoverBgColor;
    m_hoverTextColor = hoverTextColor;
    m_fontSize = defaultFontSize(symbol);
    setBorder(NoCorner, 0);
}

QString FontelloButton::plainTemplate()
{
    return QStringLiteral(
        "FontelloButton {    background-color: %3;   color: %4;   %1;   border: none;   "
        "font-family: fontello;   font-size: %2px;   margin: 0px;   padding: 0px;}"
        "FontelloButton:hover {   background-color: %5;   color: %6;}");
}

QString FontelloButton::borderedTemplate()
{
    return QStringLiteral("FontelloButton {    background-color: %2;   color: %3;   border: %7px "
                          "solid %6;   border-radius: %8px;   font-family: fontello;   "
                          "font-size: %1px;   margin: 0px;   padding: 0px;}"
                          "FontelloButton:hover {   background-color: %4;   color: %5;}");
}

void FontelloButton::setSizeAndText()
{
    setFixedSize(m_size, m_size);
    setText(QString(QChar(Fontello::glyphCode(m_symbol))));
}

// A glyph size below 1 would make Qt's font warn; 1 is the neutral smallest.
int FontelloButton::shownFontSize() const
{
    if (m_symbol == Fontello::shit)
        return uiMetric(30);
    if (m_symbol == Fontello::down)
        return qRound(baseFontPixelSize * 26 / 15.0);
    return qMax(1, m_fontSize);
}

void FontelloButton::updateStyle()
{
    setSizeAndText();
    const QString radius =
        m_square ? m_radiusStyle
                 : QStringLiteral("border-radius: %1px;").arg(qMax(0, int(m_size * 0.5) - 1));
    const QString sheet = plainTemplate()
                              .arg(radius, QString::number(shownFontSize()))
                              .arg(argb(m_bgColor), argb(m_color))
                              .arg(argb(m_hoverBgColor), argb(m_hoverTextColor));
    setStyleSheet(sheet);
    setCursor(Qt::PointingHandCursor);
}

void FontelloButton::setSymbol(Fontello::Charset symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateStyle();
}

void FontelloButton::setSize(int size)
{
    size = qMax(0, size);
    if (size == m_size)
        return;
    m_size = size;
    updateStyle();
}

void FontelloButton::setIsSquare(bool isSquare)
{
    if (isSquare == m_square)
        return;
    m_square = isSquare;
    if (isSquare)
        setBorder(NoCorner, 0);
    else
        updateStyle();
}

void FontelloButton::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    updateStyle();
}

void FontelloButton::setBgColor(QColor color)
{
    if (color == m_bgColor)
        return;
    m_bgColor = color;
    updateStyle();
}

void FontelloButton::setHover(bool hover)
{
    m_hover = hover;
    setAttribute(Qt::WA_TransparentForMouseEvents, !hover);
}

void FontelloButton::setHoverBgColor(QColor hoverBgColor)
{
    if (hoverBgColor == m_hoverBgColor)
        return;
    m_hoverBgColor = hoverBgColor;
    updateStyle();
}

void FontelloButton::setHoverTextColor(QColor hoverTextColor)
{
    if (hoverTextColor == m_hoverTextColor)
        return;
    m_hoverTextColor = hoverTextColor;
    updateStyle();
}

void FontelloButton::setFontSize(int fontSize)
{
    if (fontSize == m_fontSize)
        return;
    m_fontSize = fontSize;
    updateStyle();
}

void FontelloButton::setBorder(Corner corner, int radius)
{
    m_radiusStyle =
        QStringLiteral("border-radius: 0px;") + CornerStyle::declarations(corner, radius);
    updateStyle();
}

void FontelloButton::setBorder(Corner corner)
{
    setBorder(corner, 0);
}

void FontelloButton::setRotate(double angle)
{
    m_rotation = angle;
}

void FontelloButton::setRotate()
{
    m_rotation = 0;
}

void FontelloButton::setRenderOffset(QPoint off)
{
    m_renderOffset = off;
}

void FontelloButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QPoint centre = option.rect.center();
    painter.translate(centre);
    painter.rotate(m_rotation);
    painter.translate(-centre);
    painter.translate(m_renderOffset);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}
