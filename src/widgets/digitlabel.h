#pragma once

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QPen>

// A label that draws an outlined number over its glyph or picture, at its bottom-right
// corner (a count of watchers, for example).
class DigitLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DigitLabel(QWidget *parent = nullptr);

    void setTextFont(int pixelSize, int weight, bool bold);
    void setFillColor(const QColor &color);
    void setOutline(const QColor &color, int width);
    void setNumber(int n);

    QString number() const { return m_number; }
    QFont numberFont() const { return m_font; }
    int xMargin() const { return m_xMargin; }
    int yMargin() const { return m_yMargin; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    QBrush m_fill{Qt::black};
    QPen m_outline{QBrush(Qt::transparent), 4.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin};
    int m_xMargin = 4;
    int m_yMargin = 4;
    QString m_number;
};
