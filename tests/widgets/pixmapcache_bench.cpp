// Benchmark, run by hand (not a ctest test): draws 20,000 distinct 64 x 64 initials
// logos through the pixmap hash and reports the hash's size, the process's peak memory,
// the resident memory the kept entries hold against the hash's bound, and the time of
// a cached call.
//   QT_QPA_PLATFORM=offscreen ./pixmapcache_bench [logos] [cached calls] [side]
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
    const int side = argc > 3 ? QByteArray(argv[3]).toInt() : 64;
    auto logo = [side](int i) {
        return PixmapUtils::textLogo(QString::number(i), Qt::white, QColor(0xed874f),
                                     QSize(side, side), false, 0, 0, QStringLiteral("Sans Serif"));
    };
    // The first logo loads the font; resident memory counts from after it.
    logo(-1);
    ImageDownloader::pixmapCache().clear();

    const qint64 startPeak = statusKb("VmHWM");
    const qint64 startResident = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < logos; ++i)
        logo(i);
    const qint64 drawNs = timer.nsecsElapsed();
    const qint64 filledResident = statusKb("VmRSS");

    PixmapCache &cache = ImageDownloader::pixmapCache();
    const QPixmap newest = logo(logos - 1);
    timer.restart();
    qint64 keys = 0;
    for (int i = 0; i < calls; ++i)
        keys += logo(logos - 1).cacheKey() == newest.cacheKey();
    const qint64 cachedNs = timer.nsecsElapsed();

    std::printf("logos drawn:            %d (%d x %d)\n", logos, side, side);
    std::printf("entries kept:           %d, %lld KB of %lld KB budget\n", cache.count(),
                cache.totalBytes() / 1024, cache.budgetBytes() / 1024);
    std::printf("draw time per logo:     %.1f us\n", drawNs / 1000.0 / logos);
    std::printf("cached call:            %.0f ns (%lld of %d calls hit)\n",
                double(cachedNs) / calls, keys, calls);
    std::printf("peak memory (VmHWM):    %lld KB at start, %lld KB at end\n", startPeak,
                statusKb("VmHWM"));
    const qint64 heldKb = filledResident - startResident;
    std::printf(
        "resident held (VmRSS):  %lld KB for %lld KB counted, bound %lld KB (%.2f x bound)\n",
        heldKb, cache.totalBytes() / 1024, cache.budgetBytes() / 1024,
        double(heldKb) / double(cache.budgetBytes() / 1024));
    return keys == calls ? 0 : 1;
}
