#pragma once

#include "widgets/elidedlabel2.h"

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// The light button of the windows: text, glyph or picture that takes a hover look and
// reports a click when a left press is released over it.
class ClickableLabel : public ElidedLabel2
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The one template of the toolkit's label sheets: text colour, background, radii.
    static QString styleTemplate();
    static QColor defaultDisabledTextColor();

    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setHoverTextColor(const QColor &color) { m_hoverTextColor = color; }
    void setHoverBackgroundColor(const QColor &color) { m_hoverBackgroundColor = color; }
    void setDisabledTextColor(const QColor &color) { m_disabledTextColor = color; }
    QColor textColor() const { return m_textColor; }
    QColor backgroundColor() const { return m_backgroundColor; }

    void setClickable(bool on);
    bool isClickable() const { return m_clickable; }
    bool isPressed() const { return m_pressed; }
    void setRepaintOnHover(bool on) { m_repaintOnHover = on; }
    void setUnderlineOnHover(bool on) { m_underlineOnHover = on; }
    void setCornerRadius(int corners, int radius);
    void setBorderRadius(int radius) { setCornerRadius(15, radius); }
    void setIconFontSize(int size);
    void resetHover();

    void setPixmaps(const QPixmap &normal, const QPixmap &hover);
    void clearPixmap();
    QPixmap normalPixmap() const { return m_normalPixmap; }
    QPixmap hoverPixmap() const { return m_hoverPixmap; }
    void setCircleBackgroundPixmap(const QPixmap &icon, const QSize &size);
    void setCircleBackgroundPixmapMargins(const QPixmap &icon, const QSize &size,
                                          const QSize &radii);
    void setThumbnailPixmaps(const QPixmap &picture, const QSize &size, int radius);
    void setCroppedThumbnailPixmaps(const QPixmap &picture, const QSize &size, int radius,
                                    const QColor &background);
    void setVideoThumbnailPixmaps(const QPixmap &picture, const QSize &size, int radius,
                                  bool playIcon);
    void setScaledPixmaps(const QPixmap &normal, const QSize &size, const QPixmap &hover,
                          const QSize &hoverSize = QSize());
    void setPixmapsToWidth(const QPixmap &normal, int width, const QPixmap &hover,
                           int hoverWidth = -1);
    void setPixmapsToHeight(const QPixmap &normal, int height, const QPixmap &hover,
                            int hoverHeight = -1);
    QPixmap scaledForDevice(const QPixmap &picture, const QSize &size) const;
    QPixmap scaledToWidthForDevice(const QPixmap &picture, int width) const;
    QPixmap scaledToHeightForDevice(const QPixmap &picture, int height) const;

signals:
    void clicked();
    void pressed();
    void cancelled();
    void hover(bool ishover);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    void applyColors(const QColor &text, const QColor &background);
    void applyNormalLook() { applyColors(m_textColor, m_backgroundColor); }
    void applyHoverLook() { applyColors(m_hoverTextColor, m_hoverBackgroundColor); }
    void setUnderline(bool on);
    void showPictures(const QPixmap &normal, const QPixmap &hover);

private:
    bool m_repaintOnHover = false;
    bool m_pressed = false;
    bool m_clickable = true;
    QColor m_textColor{Qt::black};
    QColor m_backgroundColor{Qt::white};
    QColor m_hoverTextColor{Qt::black};
    QColor m_hoverBackgroundColor{0xec, 0xec, 0xec};
    QPixmap m_normalPixmap;
    QPixmap m_hoverPixmap;
    QString m_radiusStyle;
    bool m_underlineOnHover = false;
    QColor m_disabledTextColor;
};
