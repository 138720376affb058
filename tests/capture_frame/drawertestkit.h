#pragma once

#include "capture_frame/drawer/arrow.h"
#include "capture_frame/drawer/drawer.h"
#include "capture_frame/drawer/paintedtext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

// A drawer as the overlays use it: they raise the button flags in their own press
// handler, then call the drawer's.
class TestDrawer : public Drawer
{
public:
    TestDrawer() { resize(800, 600); }

    QImage imageDisplay() override { return {}; }

    bool textEditing() const { return m_textEditing; }
    bool leftPressed() const { return m_leftPressed; }
    bool ctrlPressed() const { return m_ctrlPressed; }
    int axisLock() const { return m_axisLock; }
    QPoint lastPos() const { return m_lastPos; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_leftPressed = true;
        if (event->button() == Qt::RightButton)
            m_rightPressed = true;
        Drawer::mousePressEvent(event);
    }
};

// Events sent straight to the widget, with the buttons held as a user's would be.
namespace drawerinput {

inline void mouse(QWidget *w, QEvent::Type type, const QPointF &p, Qt::MouseButton button,
                  Qt::MouseButtons held)
{
    QMouseEvent e(type, p, p, p, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void press(QWidget *w, const QPointF &p, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, p, button, button);
}

inline void move(QWidget *w, const QPointF &p, Qt::MouseButtons held = Qt::LeftButton)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}

inline void release(QWidget *w, const QPointF &p, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

inline void drag(QWidget *w, const QPointF &from, const QPointF &to)
{
    press(w, from);
    move(w, to);
    release(w, to);
}

// `mods` is the state after the event. A key event of a modifier key carries the state
// before it, as X11 reports it; QKeyEvent::modifiers() turns it into the state after.
inline void key(QWidget *w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = {},
                const QString &text = {})
{
    Qt::KeyboardModifiers raw = mods;
    if (key == Qt::Key_Shift)
        raw ^= Qt::ShiftModifier;
    if (key == Qt::Key_Control)
        raw ^= Qt::ControlModifier;
    QKeyEvent e(type, key, raw, text);
    QApplication::sendEvent(w, &e);
}

inline void wheel(QWidget *w, const QPoint &angle)
{
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

inline Arrow *asArrow(const PainterObjectSharedPtr &o)
{
    return static_cast<Arrow *>(o.get());
}

inline PaintedText *asText(const PainterObjectSharedPtr &o)
{
    return static_cast<PaintedText *>(o.get());
}

// A text of the drawer holding `text`, its base line at `at`, not selected afterwards.
inline PainterObjectSharedPtr typeText(TestDrawer &d, const QPoint &at, const QString &text)
{
    d.setDrawingMode(Drawer::TextMode);
    press(&d, at);
    release(&d, at);
    QTest::keyClicks(&d, text);
    const PainterObjectSharedPtr made = d.selectedObject();
    key(&d, QEvent::KeyPress, Qt::Key_Return);
    return made;
}

// A point inside the text, in front of character `index`.
inline QPoint pointInText(const PainterObjectSharedPtr &o, int index)
{
    PaintedText *t = asText(o);
    const QFontMetrics m(t->font());
    const int x = m.horizontalAdvance(t->text().left(index)) + 2;
    return t->position() + QPoint(x, -m.ascent() / 2);
}

} // namespace drawerinput
