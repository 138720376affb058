#pragma once

#include <QColor>
#include <QPushButton>

// A button of the drawing toolbar: a glyph of the icon font in tool state, a swatch of
// its palette colour in colour state.
class ScreenButton : public QPushButton
{
    Q_OBJECT
public:
    enum ButtonState
    {
        ToolState = 0,
        ColorState = 1
    };
    Q_ENUM(ButtonState)

    ScreenButton(QChar glyph, const QColor &colour, const QString &hint, QChar key, bool checkable,
                 QWidget *parent = nullptr);

    QColor color() const { return m_colour; }
    QChar key() const { return m_key; }
    QString hint() const { return m_hint; }
    ButtonState state() const { return m_state; }
    void updateStyleSheet();

public slots:
    void setState(ScreenButton::ButtonState state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar m_glyph;
    QColor m_colour;
    QString m_hint;
    QChar m_key;
    ButtonState m_state = ToolState;
};
