#pragma once

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "tracking/keymouseeventstracker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

#include <functional>

// Collects the messages logged while it lives; the input hook's threads log too.
class WindowLog
{
public:
    WindowLog()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&WindowLog::handle);
    }
    ~WindowLog() { qInstallMessageHandler(m_previous); }
    static QString text()
    {
        QMutexLocker lock(&mutex());
        return lines().join(QLatin1Char('\n'));
    }
    static int count(const QString &needle)
    {
        QMutexLocker lock(&mutex());
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(needle) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        QMutexLocker lock(&mutex());
        lines() << msg;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous;
};

// Runs the application's event loop with `start` queued, until something quits it
// (the answer then is 0) or the time runs out (the answer then is -99).
inline int runUntilQuit(const std::function<void()> &start, int timeoutMs)
{
    QTimer::singleShot(0, qApp, start);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-99); });
    guard.start(timeoutMs);
    return QCoreApplication::exec();
}

// The arguments the fake restart program wrote, one a line; false when it wrote none.
inline bool readRestartArgs(const QString &file, QStringList *args)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *args = QString::fromUtf8(f.readAll()).split('\n');
    args->removeLast();
    return true;
}

// What the window tests set up before the first window: the program's resources and
// sizes, a run that closing a dialog never ends (as in the program), and an API on a
// closed loopback port. False when the API address was refused.
inline bool setUpWindowTest()
{
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    return ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2"));
}

// The hook's thread and the services end while the application object lives.
inline void shutDownWindowTest()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
    Globals::instance()->shutdown();
}
