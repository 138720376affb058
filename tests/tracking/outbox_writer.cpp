// Opens the outbox of the e-mail given, sends what it holds to the API address
// given, then opens a run and stores numbered activity minutes from the first
// number given on, printing "stored <n>" as soon as each write answered true,
// until it is killed. With "drain" instead of a number it only sends and exits
// once the table is empty.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/timer.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/actionqueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    if (argc < 4)
        return 2;
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{QStringLiteral("email"), QString::fromUtf8(argv[1])}});
    if (!ApiConstants::setApiUrl(QString::fromUtf8(argv[2])))
        return 3;
    CacheStorage::instance()->init();
    if (!CacheStorage::instance()->isOpen())
        return 4;

    int result = 0;
    {
        ActionQueue queue;
        queue.setRetryDelays(2, 16);
        bool empty = false;
        QObject::connect(&queue, &ActionQueue::queueEmpty, [&empty] { empty = true; });
        queue.checkNextActionInQueue();
        if (qstrcmp(argv[3], "drain") == 0) {
            QElapsedTimer clock;
            clock.start();
            while (!empty && clock.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            result = empty ? 0 : 5;
        } else {
            int n = QString::fromLatin1(argv[3]).toInt();
            Timer timer;
            timer.setNote(QStringLiteral("from %1").arg(n));
            timer.setDtaStart(QDateTime::currentDateTimeUtc());
            if (!queue.addStartAction(&timer))
                return 6;
            for (;; ++n) {
                if (queue.addActivityAction(QDateTime::currentDateTimeUtc(), 1, 1, n, 1, 1, 1, 1,
                                            1)) {
                    std::printf("stored %d\n", n);
                    std::fflush(stdout);
                }
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < 5)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }
    CacheStorage::shutdownInstance();
    BaseAPI::releaseNetworkManager();
    return result;
}
