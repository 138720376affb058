#pragma once

// A full-screen fixture for the recorder benches.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QVector>
#include <QWidget>

// A busy screen whose content changes at a fixed rate whatever the load: pictures drawn
// beforehand, one shown per fifth of a second by the wall clock, so every recorder in
// the run is given the same changes to encode.
class BusyScreen : public QWidget
{
public:
    static constexpr int changesPerSecond = 5;

    BusyScreen() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        QRandomGenerator random(42);
        for (int i = 0; i < 16; ++i)
            m_pictures.append(drawPicture(size(), random));
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const int index = int(m_clock.elapsed() * changesPerSecond / 1000) % m_pictures.size();
            if (index != m_shown)
                update();
        });
        // Looked at twice per frame of a 30-fps recording.
        m_timer.start(1000 / 30 / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        m_shown = int(m_clock.elapsed() * changesPerSecond / 1000) % m_pictures.size();
        QPainter(this).drawImage(0, 0, m_pictures[m_shown]);
    }

private:
    static QImage drawPicture(const QSize &size, QRandomGenerator &random)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        for (int i = 0; i < 400; ++i) {
            painter.fillRect(random.bounded(size.width()), random.bounded(size.height()),
                             random.bounded(20, 200), random.bounded(20, 200),
                             QColor::fromRgb(random.generate()));
        }
        painter.setPen(Qt::white);
        for (int y = 0; y < size.height(); y += 40)
            painter.drawText(random.bounded(40), y, QString::number(random.generate64()));
        return picture;
    }

    QVector<QImage> m_pictures;
    QElapsedTimer m_clock;
    QTimer m_timer;
    int m_shown = -1;
};
