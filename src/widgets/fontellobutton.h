#pragma once

#include "widgets/corner.h"
#include "widgets/fontello.h"

#include <QColor>
#include <QPoint>
#include <QPushButton>
#include <QString>

// A square push button showing one glyph of the icon font, styled wholly by its sheet;
// it can draw itself rotated and shifted.
class FontelloButton : public QPushButton
{
    Q_OBJECT
public:
    FontelloButton(Fontello::Charset symbol, int size, QWidget *parent = nullptr,
                   bool square = false, const QColor &color = QColor(Qt::black),
                   const QColor &hoverBgColor = QColor(Qt::transparent),
                   const QColor &hoverTextColor = QColor(Qt::black));
    FontelloButton(QWidget *parent, Fontello::Charset symbol, int size, bool square = false,
                   const QColor &color = QColor(Qt::black),
                   const QColor &hoverBgColor = QColor(Qt::transparent),
                   const QColor &hoverTextColor = QColor(Qt::black));
    // A bordered button; radius 0 or less makes it square. The border lasts until the
    // first setter rewrites the sheet.
    FontelloButton(Fontello::Charset symbol, int size, int fontSize, int radius, int borderWidth,
                   QWidget *parent, const QColor &borderColor, const QColor &bgColor,
                   const QColor &color, const QColor &hoverBgColor, const QColor &hoverTextColor);

    static QString plainTemplate();
    static QString borderedTemplate();

    Fontello::Charset symbol() const { return m_symbol; }
    int buttonSize() const { return m_size; }
    bool isSquare() const { return m_square; }
    int fontSize() const { return m_fontSize; }
    double rotation() const { return m_rotation; }
    QPoint renderOffset() const { return m_renderOffset; }
    bool hasHover() const { return m_hover; }

public slots:
    void setSymbol(Fontello::Charset symbol);
    void setSize(int size);
    void setIsSquare(bool isSquare);
    void setColor(QColor color);
    void setBgColor(QColor color);
    void setHover(bool hover);
    void setHoverBgColor(QColor hoverBgColor);
    void setHoverTextColor(QColor hoverTextColor);
    void setFontSize(int fontSize);
    void setBorder(Corner corner, int radius);
    void setBorder(Corner corner);
    void setRotate(double angle);
    void setRotate();
    void setRenderOffset(QPoint off);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init(Fontello::Charset symbol, int size, bool square, const QColor &color,
              const QColor &hoverBgColor, const QColor &hoverTextColor);
    void setSizeAndText();
    int shownFontSize() const;
    void updateStyle();

    Fontello::Charset m_symbol;
    int m_size = 0;
    bool m_square = false;
    QColor m_bgColor{Qt::transparent};
    QColor m_color;
    QColor m_hoverBgColor;
    QColor m_hoverTextColor;
    int m_fontSize = 0;
    QString m_radiusStyle;
    double m_rotation = 0;
    bool m_hover = true;
    QPoint m_renderOffset;
};
