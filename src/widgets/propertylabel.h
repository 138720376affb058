#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPoint>

class DigitLabel;
class QLabel;

// The global position of a widget's top-left corner; popups are placed from it.
QPoint globalTopLeft(const QWidget *widget);

// A ticket property chip: icon part, bold caption and round avatar, each shown once set.
class PropertyLabel : public QFrame
{
    Q_OBJECT
public:
    explicit PropertyLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setIconText(const QString &text);
    // Negative: the default icon size; 0: the icon part's current pixel size.
    void setIconFontSize(int size);
    void setIconVisible(bool visible);
    DigitLabel *digitLabel() const { return m_icon; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *avatarLabel() const { return m_avatar; }
    void setTextFont(const QFont &font);
    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setHoverColor(const QColor &color) { m_hoverColor = color; }
    void applyBackground();
    // The tool tip is shown as plain text.
    void setAvatar(const QPixmap &pixmap, const QString &toolTip);
    void hideAvatar();
    int avatarHeight() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DigitLabel *m_icon;
    QLabel *m_textLabel;
    QLabel *m_avatar;
    QColor m_backgroundColor{Qt::transparent};
    QColor m_hoverColor{0xec, 0xec, 0xec};
    QColor m_currentColor;
    bool m_pressed = false;
    int m_margin;
};
