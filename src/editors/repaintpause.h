#pragma once

#include <QWidget>

// Suspends a widget's repaint for a scope; nested pauses resume only at the outermost.
class RepaintPause
{
public:
    explicit RepaintPause(QWidget *widget) : m_widget(widget), m_was(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~RepaintPause()
    {
        if (m_was)
            m_widget->setUpdatesEnabled(true);
    }
    RepaintPause(const RepaintPause &) = delete;
    RepaintPause &operator=(const RepaintPause &) = delete;

private:
    QWidget *m_widget;
    bool m_was;
};
