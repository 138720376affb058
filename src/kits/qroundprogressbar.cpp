#include "kits/qroundprogressbar.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

QRoundProgressBar::QRoundProgressBar(QWidget *parent) : QWidget(parent) {}

void QRoundProgressBar::setRange(double min, double max)
{
    m_min = min;
    m_max = std::max(min, max);
    m_value = std::clamp(m_value, m_min, m_max);
    update();
}

void QRoundProgressBar::setValue(double value)
{
    const double v = std::clamp(value, m_min, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void QRoundProgressBar::setFormat(const QString &format)
{
    m_format = format;
    update();
}

void QRoundProgressBar::setDecimals(int count)
{
    m_decimals = std::max(0, count);
    update();
}

void QRoundProgressBar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    update();
}

void QRoundProgressBar::setOutlinePenWidth(double width)
{
    m_outlinePenWidth = std::max(0.0, width);
    update();
}

void QRoundProgressBar::setDataPenWidth(double width)
{
    m_dataPenWidth = std::max(0.0, width);
    update();
}

QString QRoundProgressBar::valueText() const
{
    const double span = m_max - m_min;
    const double percent = span > 0 ? (m_value - m_min) * 100.0 / span : 100.0;
    QString text = m_format;
    text.replace(QLatin1String("%v"), QString::number(m_value, 'f', m_decimals));
    text.replace(QLatin1String("%p"), QString::number(percent, 'f', m_decimals));
    text.replace(QLatin1String("%m"), QString::number(m_max, 'f', m_decimals));
    return text;
}

void QRoundProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A style sheet background, when one is set, comes first.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);

    p.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(m_outlinePenWidth, m_dataPenWidth);
    const double side = std::min(width(), height()) - pen;
    if (side <= 0)
        return;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);

    p.setPen(QPen(palette().color(QPalette::Base), m_outlinePenWidth));
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(ring);

    const double span = m_max - m_min;
    const double fraction = span > 0 ? (m_value - m_min) / span : 1.0;
    if (fraction > 0 && m_dataPenWidth > 0) {
        p.setPen(
            QPen(palette().color(QPalette::Highlight), m_dataPenWidth, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Clockwise from twelve o'clock; Qt counts sixteenths of a degree.
        p.drawArc(ring, 90 * 16, -qRound(fraction * 360 * 16));
    }

    p.setPen(palette().color(QPalette::Text));
    p.drawText(rect(), Qt::AlignCenter, valueText());
}
