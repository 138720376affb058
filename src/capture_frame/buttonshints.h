#pragma once

#include <QLabel>

// The dark label that names the toolbar button under the mouse.
class ButtonsHints : public QLabel
{
    Q_OBJECT
public:
    explicit ButtonsHints(QWidget *parent = nullptr);

    void setHint(const QString &text);
};
