#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A plain widget with a background, a hover background, rounded corners and a click.
class ClickableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ClickableWidget(QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    void setHoverColor(const QColor &color) { m_hoverColor = color; }
    void setClickable(bool on);
    bool isClickable() const { return m_clickable; }
    bool isHovered() const { return m_hovered; }
    void setCornerRadius(int corners, int radius);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void writeSheet(const QColor &background);

    bool m_pressed = false;
    bool m_clickable = true;
    bool m_hovered = false;
    QColor m_backgroundColor{Qt::white};
    QColor m_hoverColor{0xec, 0xec, 0xec};
    QString m_radiusStyle;
};
