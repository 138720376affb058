#pragma once

#include <QObject>
#include <QPixmap>

// Holds a picture that arrives later. The holder reads `pixmap()` whenever it needs
// the picture; there is no change signal.
class DelayedPixmap : public QObject
{
    Q_OBJECT
public:
    explicit DelayedPixmap(QObject *parent = nullptr);

    QPixmap pixmap() const { return m_pixmap; }

public slots:
    void setPixmap(QPixmap pixmap);

private:
    QPixmap m_pixmap;
};
