// The click ring in a recorded film, judged on the recording clock: which frames must show
// it, which must not, and which do.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace RingFrames {

// The ring's life at 30 frames a second: 15 frames of 1000 / 30 ms.
constexpr qint64 lifeMs = 500;
// From its third frame to the middle of its life it is wide and red enough to be found in
// the file; later it fades.
constexpr qint64 seenFromMs = 67;
constexpr qint64 seenUntilMs = 250;

// Red of the ring over grey.
inline bool reddish(QRgb c)
{
    return qRed(c) - qGreen(c) > 50 && qRed(c) - qBlue(c) > 50;
}

// Reddish pixels of frame within `radius` of `centre`.
inline int redAround(const QImage &frame, const QPoint &centre, int radius)
{
    int count = 0;
    const QRect box = QRect(centre - QPoint(radius, radius), QSize(2 * radius, 2 * radius))
                          .intersected(frame.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            count += reddish(frame.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// The recorder read the press's time on the recording clock between `before` and `after`.
struct Press
{
    qint64 before = -1;
    qint64 after = -1;
};

struct Verdict
{
    int first = -1; // the first and last frame that show the ring
    int last = -1;
    int due = 0;    // frames that must show it
    int frames = 0;
    QString fault;  // empty when every frame is as it must be
    QString figures;
};

// times: the frames' times in the file (ms); origin: the recording clock's time of the file's
// time 0; red: the ring's red pixels found in each frame. A frame captured before the press
// or after the ring's life shows no ring; one in the ring's well visible part shows it; those
// that show it are one run. The file's times are whole milliseconds: 1 ms either way.
inline Verdict judge(const QVector<qint64> &times, qint64 origin, const Press &press,
                     const QVector<int> &red)
{
    Verdict v;
    v.frames = int(times.size());
    QStringList rows;
    QStringList faults;
    for (int i = 0; i < times.size() && i < red.size(); ++i) {
        const qint64 at = origin + times.at(i);
        const bool shows = red.at(i) > 0;
        const bool forbidden = at < press.before - 1 || at > press.after + lifeMs + 1;
        const bool due = at >= press.after + seenFromMs && at <= press.before + seenUntilMs;
        v.due += due ? 1 : 0;
        if (shows && v.last != -1 && v.last != i - 1)
            faults << QStringLiteral("ring again in frame %1").arg(i);
        if (shows) {
            v.first = v.first == -1 ? i : v.first;
            v.last = i;
        }
        if (shows && forbidden)
            faults << QStringLiteral("ring in frame %1, %2 ms from the press").arg(i).arg(
                          at - press.after);
        if (!shows && due)
            faults << QStringLiteral("no ring in frame %1, %2 ms from the press").arg(i).arg(
                          at - press.before);
        rows << QStringLiteral("%1:%2").arg(times.at(i)).arg(red.at(i));
    }
    v.fault = faults.join(QStringLiteral("; "));
    v.figures = QStringLiteral("%1; ring in frames %2 to %3 of %4 (%5 due); press at %6 to %7 "
                               "ms of the file; frames (ms:red) %8")
                    .arg(v.fault.isEmpty() ? QStringLiteral("as due") : v.fault)
                    .arg(v.first)
                    .arg(v.last)
                    .arg(v.frames)
                    .arg(v.due)
                    .arg(press.before - origin)
                    .arg(press.after - origin)
                    .arg(rows.join(QLatin1Char(' ')));
    return v;
}

} // namespace RingFrames
