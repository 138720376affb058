// Cost of one tracking screenshot of a busy 1920x1080 screen, stage by stage, beside
// scrot's whole process on the same X server in the same run.
// Run: tests/support/with-xvfb.sh 1920x1080 build/tests/tracking/bench_screenshot [count]
#include "app/globals.h"
#include "settings/options.h"
#include "tracking/screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class BusyWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QRandomGenerator random(42);
        for (int i = 0; i < 30000; ++i)
            p.fillRect(random.bounded(width()), random.bounded(height()), 2 + random.bounded(40),
                       2 + random.bounded(20), QColor::fromRgb(random.generate()));
        p.setPen(Qt::black);
        for (int y = 12; y < height(); y += 14)
            p.drawText(0, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ")
                           .repeated(6));
    }
};

struct Figures
{
    double median;
    double p95;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return {ms[n / 2], ms[std::min(n - 1, size_t(double(n) * 0.95))]};
}

void print(const char *what, const std::vector<double> &ms)
{
    const Figures f = figures(ms);
    std::printf("%-22s median %8.2f ms   p95 %8.2f ms\n", what, f.median, f.p95);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tavo_assets);
    const int count = argc > 1 ? std::max(5, atoi(argv[1])) : 40;

    BusyWindow window;
    window.setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(300);

    std::vector<double> whole, grab, draw, scale, encode, exif;
    Screenshot warm;
    warm.takeScreenShot(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < count; ++i) {
        Screenshot shot;
        QElapsedTimer t;
        t.start();
        if (!shot.takeScreenShot(QDateTime::currentDateTimeUtc())) {
            std::fprintf(stderr, "capture failed\n");
            return 1;
        }
        whole.push_back(t.nsecsElapsed() / 1e6);
        const Screenshot::Stages &s = shot.stages();
        grab.push_back(s.grab / 1e6);
        draw.push_back(s.draw / 1e6);
        scale.push_back(s.scale / 1e6);
        encode.push_back(s.encode / 1e6);
        exif.push_back(s.exif / 1e6);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scrot.jpg"));
    std::vector<double> scrot;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("scrot"), {QStringLiteral("-o"), file});
        if (!p.waitForFinished(20000) || p.exitCode() != 0) {
            std::fprintf(stderr, "scrot failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        scrot.push_back(t.nsecsElapsed() / 1e6);
    }

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    std::printf("Tavo %s, screen %dx%d, %d captures each, screenshot height %d\n",
                qPrintable(Globals::versionAndOs()), screen.width(), screen.height(), count,
                Globals::instance()->options()->screenshotHeight());
    print("capture (whole)", whole);
    print("  grab", grab);
    print("  trail and cursor", draw);
    print("  scale", scale);
    print("  JPEG encode", encode);
    print("  EXIF", exif);
    print("scrot (whole process)", scrot);
    const bool met = figures(whole).p95 < figures(scrot).p95;
    std::printf("goal (our p95 below scrot's): %s\n", met ? "met" : "missed");
    return 0;
}
