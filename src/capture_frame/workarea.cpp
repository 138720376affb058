#include "capture_frame/workarea.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>

#include <cmath>

namespace {

QString &programName()
{
    static QString name;
    return name;
}

// Panels thinner than this are taken for none.
constexpr int minPanel = 6;

} // namespace

void WorkArea::setProgram(const QString &program)
{
    programName() = program;
}

QString WorkArea::program()
{
    return programName().isEmpty() ? QStringLiteral("xprop") : programName();
}

QByteArray WorkArea::output()
{
    if (m_asked)
        return m_output;
    m_asked = true;
    QElapsedTimer took;
    took.start();
    QProcess process;
    process.setProgram(program());
    process.setArguments({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(limitMs)) {
        qInfo() << "WorkArea: the work area program did not start:" << process.errorString();
        return m_output;
    }
    const int left = int(qMax<qint64>(0, limitMs - took.elapsed()));
    if (!process.waitForFinished(left)) {
        qInfo() << "WorkArea: no work area within" << limitMs << "ms";
        process.kill();
        process.waitForFinished(100);
        return m_output;
    }
    m_output = process.readAllStandardOutput().left(4096);
    return m_output;
}

QRect WorkArea::adjusted(const QRect &available, const QRect &geometry, int controlsPosition,
                         const QByteArray &output, double ratio)
{
    const QList<QByteArray> sides = output.split('=');
    if (sides.size() < 2)
        return available;
    const QList<QByteArray> values = sides.last().split(',');
    if (values.size() < 4)
        return available;
    bool ok = false;
    const int deviceHeight = values.at(3).trimmed().toInt(&ok);
    if (!ok || deviceHeight <= 0)
        return available;
    const int deviceTop = qMax(0, values.at(1).trimmed().toInt());
    const double r = ratio > 0 ? ratio : 1.0;
    const int top = int(std::lround(deviceTop / r));
    const int height = int(std::lround(deviceHeight / r));
    // The work area's bottom row, on this screen.
    const int bottom = available.bottom() + (top + height - geometry.height());
    QRect area = available;
    if ((controlsPosition == 2 || controlsPosition == 3) && top < minPanel) {
        area.setBottom(bottom);
    } else if ((controlsPosition == 0 || controlsPosition == 1) && top >= minPanel) {
        area.setTop(available.top() + top);
        area.setBottom(bottom);
    }
    if (area.height() > available.height() || area.height() <= 0)
        return available;
    return area;
}
