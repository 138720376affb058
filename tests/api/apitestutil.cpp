#include "apitestutil.h"

#include <cstdio>

namespace {
QMutex s_mutex;
QStringList s_lines;
} // namespace

void logFigure(const char *what, qint64 ms)
{
    std::fprintf(stderr, "figure: %s: %lld ms\n", what, static_cast<long long>(ms));
}

LogCapture::LogCapture()
{
    clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker lock(&s_mutex);
    s_lines.append(msg);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&s_mutex);
    return s_lines;
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &l : lines())
        if (l.contains(text))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&s_mutex);
    s_lines.clear();
}
