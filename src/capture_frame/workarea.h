#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

// The desktop's work area as "xprop -root _NET_WORKAREA" reports it: the room the
// panels leave, which Qt does not always know. The program is asked once, with a time
// limit; its answer (or none) is kept for the life of the object.
class WorkArea
{
public:
    static constexpr int limitMs = 1000;

    // The program asked; an empty one restores "xprop".
    static void setProgram(const QString &program);
    static QString program();

    // The program's output; the first call runs it.
    QByteArray output();
    bool hasAsked() const { return m_asked; }

    // The available geometry `available` of a screen whose geometry is `geometry`,
    // narrowed by the work area in `output` (device pixels at `ratio`) for the corner
    // of the controls (0 top left, 1 top right, 2 bottom left, 3 bottom right). An
    // output that does not read, or a span larger than `available`, leaves it.
    static QRect adjusted(const QRect &available, const QRect &geometry, int controlsPosition,
                          const QByteArray &output, double ratio);

private:
    bool m_asked = false;
    QByteArray m_output;
};
