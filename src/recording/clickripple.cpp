#include "recording/clickripple.h"

#include "app/uimetrics.h"
#include "settings/settings.h"
#include "widgets/blurimage.h"

#include <QHash>
#include <QPainter>
#include <QVector>

#include <cmath>
#include <mutex>

namespace {

QHash<int, QVector<QImage>> &rippleFrames()
{
    static QHash<int, QVector<QImage>> frames;
    return frames;
}

std::once_flag &builtOnce()
{
    static std::once_flag flag;
    return flag;
}

QImage ringFrame(int side, int index, int count)
{
    const double phase = double(index) / count * M_PI / 2;
    QImage ring(side, side, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 0, 0, int(255 * std::cos(phase))), 2.0, Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        const double radius = 0.9 * side * 0.5 * std::sin(phase);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    }
    QImage blurred(side, side, QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    QPainter painter(&blurred);
    qt_blurImage(&painter, ring, 5.0, true, false);
    return blurred;
}

int frameCount(int fps)
{
    return rippleFrames().value(fps).size();
}

float framePosition(int fps, qint64 elapsed)
{
    return float(elapsed) / (1000.0f / float(qMax(1, fps)));
}

} // namespace

void buildRippleFrames()
{
    std::call_once(builtOnce(), [] {
        const int scale = qMax(1, Settings::savedScaleFactor());
        const float side = float(std::floor(baseFontPixelSize * 96.0f / 15.0f + 0.5f)) /
                           (float(scale) / 100.0f);
        const int canvas = qMax(1, int(side));
        for (int fps : Settings::videoFpsChoices()) {
            QVector<QImage> frames;
            const int count = fps / 2;
            for (int i = 1; i <= count; ++i)
                frames << ringFrame(canvas, i, count);
            rippleFrames().insert(fps, frames);
        }
    });
}

bool isRippleFinished(int fps, qint64 elapsed)
{
    return framePosition(fps, elapsed) >= float(frameCount(fps));
}

QImage rippleFrame(int fps, qint64 elapsed)
{
    const float x = framePosition(fps, elapsed);
    if (x < 0 || x >= float(frameCount(fps)))
        return QImage();
    return rippleFrames().value(fps).at(int(x));
}
