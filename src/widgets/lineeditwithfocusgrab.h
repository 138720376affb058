#pragma once

#include <QLineEdit>

// The borderless number field of a frame-size input. A click takes the keyboard and
// clears the field; the owner ends the input with validateText(), which brings back the
// old value for an empty or out-of-range input. The keyboard is also given back when
// the field hides, loses the focus or goes away, so no input can keep it.
class LineEditWithFocusGrab : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditWithFocusGrab(QWidget *parent = nullptr);
    ~LineEditWithFocusGrab() override;

    static int minimumValue();
    static constexpr int maximumValue = 7999;

    bool isActive() const { return m_active; }
    int intValue() const;
    void validateText();
    void updateStyleSheet();
    QString lastValue() const { return m_lastValue; }

signals:
    void mouseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releaseGrab();
    static bool inRange(const QString &text);
    static int clamped(const QString &text);

    bool m_active = false;
    QString m_lastValue;
};
