// Sets up the log under the program's names, logs what the arguments ask, and ends.
//   one <debug|info|warning|critical|fatal> <text>
//   fill <bytes>                 lines of 1000 characters until that many bytes are logged
//   threads <count> <lines>      that many threads log at once
//   exit                         ends by exit(1) while a thread logs and a static object
//                                made before the log logs from its destructor
#include "app/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Made before the log, so destroyed after the logging library's own static objects.
struct LogsWhenDestroyed
{
    ~LogsWhenDestroyed() { qInfo("logged by a static object at exit"); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return 2;

    const QString mode = args.value(0);
    if (mode == QLatin1String("exit")) {
        static LogsWhenDestroyed early;
        Q_UNUSED(early);
    }

    initLogging();

    if (mode == QLatin1String("one")) {
        const QString type = args.value(1);
        const QString text = args.value(2);
        if (type == QLatin1String("debug"))
            qDebug().noquote() << text;
        else if (type == QLatin1String("info"))
            qInfo().noquote() << text;
        else if (type == QLatin1String("warning"))
            qWarning().noquote() << text;
        else if (type == QLatin1String("critical"))
            qCritical().noquote() << text;
        else if (type == QLatin1String("fatal"))
            qFatal("%s", qPrintable(text));
        else
            return 2;
    } else if (mode == QLatin1String("fill")) {
        const qint64 total = args.value(1).toLongLong();
        const QString payload(1000, QLatin1Char('x'));
        for (qint64 written = 0; written < total; written += 1000)
            qInfo().noquote() << payload;
    } else if (mode == QLatin1String("threads")) {
        const int count = args.value(1).toInt();
        const int lines = args.value(2).toInt();
        const QString payload(200, QLatin1Char('p'));
        std::vector<std::thread> threads;
        for (int t = 0; t < count; ++t) {
            threads.emplace_back([t, lines, &payload] {
                for (int n = 0; n < lines; ++n)
                    qInfo().noquote() << QStringLiteral("t%1 n%2 %3").arg(t).arg(n).arg(payload);
            });
        }
        for (std::thread &th : threads)
            th.join();
    } else if (mode == QLatin1String("exit")) {
        std::atomic<bool> logging{false};
        std::thread([&logging] {
            for (int n = 0;; ++n) {
                qInfo("thread line %d", n);
                logging = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }).detach();
        while (!logging)
            std::this_thread::yield();
        qInfo("calling exit");
        // As Qt's X plug-in does when its server goes away.
        exit(1);
    } else {
        return 2;
    }

    shutdownLogging();
    return 0;
}
