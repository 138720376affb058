#include "recording/recordingclock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
qint64 steadyNow()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

std::atomic<RecordingClock::Source> g_source{nullptr};
} // namespace

qint64 RecordingClock::now()
{
    const Source source = g_source.load();
    return source ? source() : steadyNow();
}

void RecordingClock::setSource(Source source)
{
    g_source.store(source);
}
