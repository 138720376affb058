#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTime>

#include <functional>

// One line of text at a base-line point, edited in place with a caret, a
// selection and word-wise movement. Words are runs of anything but U+0020.
class PaintedText : public PaintedObject
{
public:
    PaintedText(QPoint position, QString text, int size, QColor color);

    // Font pixel size from a design size at the running base font.
    void setFontSize(int size);

    int type() const override { return 3; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override { m_position += QPoint(dx, dy); }
    bool isEmpty() const override { return m_text.isEmpty(); }
    QRect boundingRect() const override;

    void startSelection() { m_anchor = m_cursor; }
    void clearSelection() { m_anchor = -1; }
    bool hasSelection() const { return m_anchor != -1; }
    int selectionStart() const { return qMin(m_cursor, m_anchor); }
    int selectionLength() const { return qMax(m_cursor, m_anchor) - selectionStart(); }
    QString selectedText() const;
    void insertText(const QString &text);
    void backspace();
    void deleteForward(bool word);
    // steps: ±1 one character (or word), below -1 the start, above 1 the end.
    void moveCursor(int steps, bool select, bool word);
    void selectWord();
    // Puts the caret at the character boundary nearest to the point, when the point
    // lies within the hit tolerance of the text.
    void setCursorFromPoint(const QPoint &point, bool extend);

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    QPoint position() const { return m_position; }
    int cursor() const { return m_cursor; }
    int anchor() const { return m_anchor; }

    // The wall clock the caret's blink reads (tests give their own).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

private:
    bool isSpaceAt(int index) const { return m_text.at(index) == QLatin1Char(' '); }
    bool insideWord() const;
    bool selectionIsWord() const;
    void plainStep(int steps);

    QPoint m_position;
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_cursor = 0;
    int m_anchor = -1;
    std::function<QTime()> m_clock = [] { return QTime::currentTime(); };
};
