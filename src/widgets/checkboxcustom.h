#pragma once

#include <QColor>
#include <QLabel>

// The glyph of a check-box row: a check mark or an empty square from the icon font,
// darker while the pointer is over it.
class CheckBoxCustom : public QLabel
{
    Q_OBJECT
public:
    explicit CheckBoxCustom(QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    bool isHovered() const { return m_hovered; }
    QColor penColor() const { return m_hovered ? m_hoverColor : m_normalColor; }
    QString glyph() const;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_checked = false;
    QColor m_normalColor{0x79, 0x79, 0x79};
    QColor m_hoverColor{0x11, 0x11, 0x11};
    bool m_hovered = false;
};
