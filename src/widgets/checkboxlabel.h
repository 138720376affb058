#pragma once

#include <QFrame>

class CheckBoxCustom;
class QLabel;

// A check-box row: the glyph and an optional text, with a hover background.
class CheckBoxLabel : public QFrame
{
    Q_OBJECT
public:
    explicit CheckBoxLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setChecked(bool checked);
    bool isChecked() const;
    void setCornerRadius(int radius);
    CheckBoxCustom *box() const { return m_box; }
    QLabel *textLabel() const { return m_textLabel; }

signals:
    // The user toggled the row.
    void checked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_checked = false;
    bool m_pressed = false;
    CheckBoxCustom *m_box;
    QLabel *m_textLabel;
};
