// Opens the cache of the e-mail given as argument, writes one deferred picture and
// waits until it is stored, then saves value after value and reports each as soon
// as its save returns, until it is killed.
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/user.h"
#include "settings/options.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    if (argc < 2)
        return 2;
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{QStringLiteral("email"), QString::fromUtf8(argv[1])}});
    CacheStorage *cache = CacheStorage::instance();
    cache->init();
    if (!cache->isOpen())
        return 3;

    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    cache->save(9, picture, QStringLiteral("7"));
    QElapsedTimer clock;
    clock.start();
    while (!cache->getData(9, QStringLiteral("7")).isValid()) {
        if (clock.elapsed() > 10000)
            return 4;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::fputs("picture\n", stdout);
    std::fflush(stdout);

    const QString filler(2000, QLatin1Char('x'));
    for (int i = 0; i < 1000000; ++i) {
        cache->save(5, QStringLiteral("value %1 ").arg(i) + filler, QString::number(i));
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
