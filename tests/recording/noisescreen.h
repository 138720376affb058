#pragma once

// A window of random noise that changes every frame: the encoder gets pictures it cannot
// compress much, so what the recorder keeps in memory is large and easy to see.
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QVector>
#include <QWidget>

class NoiseScreen : public QWidget
{
public:
    explicit NoiseScreen(const QRect &geometry, int changesPerSecond = 30)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_changesPerSecond(changesPerSecond)
    {
        setGeometry(geometry);
        QRandomGenerator random(7);
        for (int i = 0; i < 16; ++i) {
            QImage picture(geometry.size(), QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
                random.fillRange(line, picture.width());
            }
            m_pictures.append(picture);
        }
        m_clock.start();
        // The picture follows the wall clock, so a slow machine skips pictures instead of
        // showing them late.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (index() != m_shown)
                update();
        });
        m_timer.start(qMax(1, 1000 / m_changesPerSecond / 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        m_shown = index();
        QPainter(this).drawImage(0, 0, m_pictures[m_shown]);
    }

private:
    int index() const
    {
        return int(m_clock.elapsed() * m_changesPerSecond / 1000) % m_pictures.size();
    }

    QVector<QImage> m_pictures;
    QElapsedTimer m_clock;
    QTimer m_timer;
    int m_changesPerSecond;
    int m_shown = -1;
};
