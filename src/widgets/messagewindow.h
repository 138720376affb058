#pragma once

#include <QFrame>

class QLabel;
class ClickableLabel;

// A small popup with one message and a close glyph. The message is shown as plain text.
class MessageWindow : public QFrame
{
    Q_OBJECT
public:
    explicit MessageWindow(const QString &message, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    ClickableLabel *closeButton() const { return m_close; }

private:
    QLabel *m_message;
    ClickableLabel *m_close;
};
