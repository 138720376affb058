#pragma once

#include <QColor>
#include <QLabel>

// A round count badge that widens into a pill for larger counts and never narrows again.
class NotificationLabel : public QLabel
{
    Q_OBJECT
public:
    NotificationLabel(int size, const QColor &background, const QColor &textColor,
                      QWidget *parent = nullptr);

    void setCount(int count);

private:
    int m_size;
};
