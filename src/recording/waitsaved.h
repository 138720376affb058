#pragma once

#include <QWidget>

class QProgressBar;

// The small translucent window with a text and a progress bar shown while a file is
// written by another program.
class WaitSaved : public QWidget
{
    Q_OBJECT
public:
    WaitSaved(const QString &text, QWidget *parent = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());

    void setValue(int value);
    int value() const;

private:
    QProgressBar *m_progress = nullptr;
};
