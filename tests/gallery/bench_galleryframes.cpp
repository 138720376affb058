// The GUI thread's longest event-loop stall while the gallery window makes 40 video
// thumbnails, beside the same loop in the same run with none made.
// Run: QT_QPA_PLATFORM=offscreen build/tests/gallery/bench_galleryframes [runs]
#include "mediafiles.h"

#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/screenshotsvideoform.h"
#include "gallery/videoframeextractor.h"
#include "settings/settings.h"
#include "widgets/imagebuttonbig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
// Runs the loop until done() or the limit; the longest gap between 1-ms ticks, in ms.
double longestStall(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - last);
        last = now;
    });
    tick.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    worst = qMax(worst, clock.nsecsElapsed() - last);
    return worst / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("TavoBench");
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    baseFontPixelSize = 15;
    initUiMetrics(100);
    // Nothing leaves the machine: the screenshot list request is refused on loopback.
    ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2"));

    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    if (!MediaFiles::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "2",
                             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                             clip})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const QString videos = dir.filePath("videos");
    QDir().mkpath(videos);
    for (int i = 0; i < 40; ++i)
        QFile::copy(clip, QStringLiteral("%1/clip%2.mp4").arg(videos).arg(i, 2, 10, QChar('0')));

    Settings *settings = Globals::instance()->settings();
    settings->setRecordingDir(videos);
    settings->setScreenshotItemsIndex(15); // "40"
    settings->setScreenshotThumbsIndex(2);
    auto *form = new ScreenshotsVideoForm;
    form->checkBoxScreenshots()->setChecked(false);
    form->resize(1400, 1000);
    form->show();
    auto allShown = [form] { return form->shownItems().size() == 40; };
    longestStall(allShown, 60000);

    // One load of the page inside the measured loop; made: the thumbnails are not cached.
    auto load = [&](bool made, qint64 *ms) {
        VideoFrameExtractor::waitForAll();
        if (made)
            ImageDownloader::pixmapCache().clear();
        form->busyTimer()->stop();
        form->unbusy();
        QElapsedTimer took;
        took.start();
        QTimer::singleShot(0, form, [form] { form->updateFromServer(); });
        bool started = false;
        QTimer::singleShot(0, form, [&] { started = true; });
        const double stall = longestStall([&] { return started && allShown(); }, 60000);
        *ms = took.elapsed();
        return stall;
    };
    for (int run = 0; run < runs; ++run) {
        qint64 madeMs = 0;
        qint64 cachedMs = 0;
        const double made = load(true, &madeMs);
        const double cached = load(false, &cachedMs);
        const double idle = longestStall([] { return false; }, int(madeMs));
        std::printf("run %d: 40 thumbnails made in %lld ms, longest stall %.1f ms; the same page "
                    "from the cache %.1f ms; the loop idle %.1f ms\n",
                    run + 1, static_cast<long long>(madeMs), made, cached, idle);
    }
    delete form;
    VideoFrameExtractor::waitForAll();
    Globals::instance()->shutdown();
    return 0;
}
