#pragma once

// A full-screen fixture showing the recording clock, and its reading back from a file.
#include "mediaprobe.h"

#include "recording/recordingclock.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVector>
#include <QWidget>

namespace ClockScreenCode {
constexpr int bits = 20;
constexpr int block = 32;
} // namespace ClockScreenCode

// The recording clock, in milliseconds, as a row of white (1) and black (0) blocks,
// lowest bit first, redrawn as often as the display takes it.
class ClockScreen : public QWidget
{
public:
    ClockScreen() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        using namespace ClockScreenCode;
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        connect(&m_timer, &QTimer::timeout, this, [this] { repaint(0, 0, bits * block, block); });
        m_timer.start(2);
    }

    // The clock each frame of the file shows.
    static QVector<qint64> timecodes(const QString &path)
    {
        using namespace ClockScreenCode;
        const QString filter = QStringLiteral("crop=%1:%2:0:0,scale=%3:1:flags=area")
                                   .arg(bits * block)
                                   .arg(block)
                                   .arg(bits);
        const QByteArray raw =
            MediaProbe::run(QStringLiteral("ffmpeg"),
                            {"-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
                             "-vf", filter, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
        QVector<qint64> codes;
        for (int at = 0; at + bits <= raw.size(); at += bits) {
            qint64 code = 0;
            for (int bit = 0; bit < bits; ++bit)
                code |= qint64(quint8(raw[at + bit]) > 128 ? 1 : 0) << bit;
            codes << code;
        }
        return codes;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace ClockScreenCode;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkGray);
        const qint64 now = RecordingClock::now();
        for (int bit = 0; bit < bits; ++bit)
            painter.fillRect(bit * block, 0, block, block,
                             (now >> bit) & 1 ? Qt::white : Qt::black);
    }

private:
    QTimer m_timer;
};
