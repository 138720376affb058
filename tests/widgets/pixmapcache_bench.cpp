// Benchmark, run by hand (not a ctest test): draws 20,000 distinct 64 x 64 initials
// logos through the pixmap hash and reports the hash's size, the process's peak memory
// and the time of a cached call.
//   QT_QPA_PLATFORM=offscreen ./pixmapcache_bench [logos] [cached calls]
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "app/uimetrics.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

static qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    const int logos = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int calls = argc > 2 ? QByteArray(argv[2]).toInt() : 200000;
    auto logo = [](int i) {
        return PixmapUtils::textLogo(QString::number(i), Qt::white, QColor(0xed874f), QSize(64, 64),
                                     false, 0, 0, QStringLiteral("Sans Serif"));
    };

    const qint64 startPeak = statusKb("VmHWM");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < logos; ++i)
        logo(i);
    const qint64 drawNs = timer.nsecsElapsed();

    PixmapCache &cache = ImageDownloader::pixmapCache();
    const QPixmap newest = logo(logos - 1);
    timer.restart();
    qint64 keys = 0;
    for (int i = 0; i < calls; ++i)
        keys += logo(logos - 1).cacheKey() == newest.cacheKey();
    const qint64 cachedNs = timer.nsecsElapsed();

    std::printf("logos drawn:            %d (64 x 64)\n", logos);
    std::printf("entries kept:           %d, %lld KB of %lld KB budget\n", cache.count(),
                cache.totalBytes() / 1024, cache.budgetBytes() / 1024);
    std::printf("draw time per logo:     %.1f us\n", drawNs / 1000.0 / logos);
    std::printf("cached call:            %.0f ns (%lld of %d calls hit)\n",
                double(cachedNs) / calls, keys, calls);
    std::printf("peak memory (VmHWM):    %lld KB at start, %lld KB at end\n", startPeak,
                statusKb("VmHWM"));
    return keys == calls ? 0 : 1;
}
