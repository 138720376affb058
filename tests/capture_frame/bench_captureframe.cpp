// How long the capture overlay takes to appear after the capture hotkey, against a
// minimal frameless full-screen window shown on the same key in the same process.
// Run on a private X server:
//   tests/support/in-private-home.sh /tmp/bench tests/support/with-xvfb.sh 1920x1080
//       build/tests/capture_frame/bench_captureframe [rounds [nograb]]   (one command line)
// The root window is made white; a thread of this process then reads a few of its pixels
// on a connection of its own, in a tight loop, and the window counts as shown when they
// first change on the X server. It prints the medians from the key press to that change
// and their ratio (overlay / minimal window; the goal is <= 1.5), and the same to the
// window's exposure as Qt reports it.

#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/captureframe.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {

constexpr int timeoutMs = 10000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool exposed(QWidget *w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Runs an event loop (deferred deletions happen only inside one) and checks `done`
// after every pass; false at the time limit.
template <typename F> bool pollUntil(F done)
{
    QEventLoop loop;
    bool met = done();
    QTimer check;
    check.setInterval(0);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!met) {
        check.start();
        loop.exec();
    }
    return met;
}

// xdotool types the hotkey. It is started with posix_spawn, which shares the address
// space until the exec: a fork would leave every private page of this process
// copy-on-write, and the first write to each after the key (the overlay's pictures) would
// be charged to the overlay.
void pressHotkey()
{
    char program[] = "xdotool";
    char key[] = "key";
    char combo[] = "alt+1";
    char *arguments[] = {program, key, combo, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "xdotool did not start\n");
        return;
    }
    // Reaped on a thread of its own, so the event loop keeps running meanwhile.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
}

// A square of pixels in the middle of the root window, read on a connection of its own.
class PixelWatch
{
public:
    PixelWatch() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~PixelWatch()
    {
        finish();
        xcb_disconnect(m_connection);
    }
    bool isValid() const { return m_screen != nullptr; }

    // A white desktop: both windows then change the pixels the moment they are drawn.
    void whiteDesktop()
    {
        const uint32_t white = m_screen->white_pixel;
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_BACK_PIXEL, &white);
        xcb_clear_area(m_connection, 0, m_screen->root, 0, 0, 0, 0);
        sync();
    }

    // Notes the pixels now, then watches for a change on a thread until finish().
    void start(const QElapsedTimer &clock)
    {
        finish();
        m_changedAt = -1;
        m_stop = false;
        const QByteArray before = pixels();
        m_thread = std::thread([this, before, &clock] {
            while (!m_stop) {
                if (pixels() != before) {
                    m_changedAt = clock.nsecsElapsed();
                    return;
                }
            }
        });
    }
    qint64 changedAt() const { return m_changedAt; }
    void finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // A round trip: the requests before it have been handled.
    void sync()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QByteArray pixels()
    {
        const int16_t x = int16_t(m_screen->width_in_pixels / 2 - 4);
        const int16_t y = int16_t(m_screen->height_in_pixels / 2 - 4);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, x, y, 8, 8, ~0u),
            nullptr);
        if (!reply)
            return QByteArray();
        const QByteArray data(reinterpret_cast<const char *>(xcb_get_image_data(reply)),
                              xcb_get_image_data_length(reply));
        free(reply);
        return data;
    }

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{true};
    std::atomic<qint64> m_changedAt{-1};
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    // "nograb" as the second argument puts a ready picture in place of the desktop grab,
    // to tell the grab's share from the rest.
    if (argc > 2 && QByteArray(argv[2]) == "nograb") {
        CaptureFrame::setGrabSource([](const QRect &g) {
            QPixmap picture(g.size());
            picture.fill(Qt::darkGray);
            return picture;
        });
    }
    baseFontPixelSize = 15;
    initUiMetrics(100);
    ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (qEnvironmentVariableIsSet("BENCH_LOG"))
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });

    Globals *globals = Globals::instance();
    // As in the program once it runs: the account's options are loaded at start-up and the
    // network manager made by the first request, so no round pays for them.
    globals->options();
    BaseAPI::sharedNetworkManager();
    Settings *settings = globals->settings();
    settings->setCaptureFrameKeySequence(QKeySequence(QStringLiteral("Alt+1")));
    GlobalHotKey *hotkey = settings->captureFrameHotKey();
    {
        QEventLoop loop;
        QObject::connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted,
                         &loop, &QEventLoop::quit);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    globals->connectCaptureFrameSettings();

    PixelWatch watch;
    if (!watch.isValid()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    watch.whiteDesktop();

    QWidget minimal;
    minimal.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    minimal.setGeometry(QGuiApplication::primaryScreen()->geometry());

    // Both windows answer the same hotkey: which one is decided per round.
    bool overlayRound = false;
    qint64 activatedAt = -1;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(hotkey, &GlobalHotKey::activated, &minimal, [&] {
        activatedAt = clock.nsecsElapsed();
        if (!overlayRound)
            minimal.show();
    });

    std::vector<double> overlayKey, overlayAct, minimalKey, minimalAct, overlayPixel, minimalPixel;
    for (int i = 0; i < 2 * rounds; ++i) {
        overlayRound = i % 2 == 1;
        QPointer<CaptureFrame> frame = globals->captureFrame();
        if (!overlayRound)
            QObject::disconnect(hotkey, &GlobalHotKey::activated, frame, nullptr);
        else
            QObject::connect(hotkey, &GlobalHotKey::activated, frame, &CaptureFrame::onCaptureHotKey,
                             Qt::UniqueConnection);
        QWidget *target = overlayRound ? static_cast<QWidget *>(frame.data()) : &minimal;
        wait(150);
        activatedAt = -1;
        watch.start(clock);
        const qint64 start = clock.nsecsElapsed();
        pressHotkey();
        if (!pollUntil([&] { return exposed(target); })) {
            std::fprintf(stderr, "round %d: the window did not appear\n", i);
            return 1;
        }
        const qint64 end = clock.nsecsElapsed();
        if (!pollUntil([&] { return watch.changedAt() >= 0; })) {
            std::fprintf(stderr, "round %d: the window changed no pixel\n", i);
            return 1;
        }
        watch.finish();
        (overlayRound ? overlayPixel : minimalPixel).push_back((watch.changedAt() - start) / 1e6);
        // From starting xdotool, and from the hotkey's signal, to the window on screen.
        (overlayRound ? overlayKey : minimalKey).push_back((end - start) / 1e6);
        (overlayRound ? overlayAct : minimalAct)
            .push_back(activatedAt >= 0 ? (end - activatedAt) / 1e6 : -1);
        if (overlayRound) {
            if (!frame) {
                std::fprintf(stderr, "round %d: the overlay went away while open\n", i);
                return 1;
            }
            frame->onCancel();
            pollUntil([&] { return frame.isNull(); });
            QCoreApplication::processEvents();
        } else {
            minimal.hide();
        }
    }
    const double mp = median(minimalPixel);
    const double op = median(overlayPixel);
    const double mk = median(minimalKey);
    const double ok = median(overlayKey);
    const double ma = median(minimalAct);
    const double oa = median(overlayAct);
    std::printf("rounds %d\n", rounds);
    std::printf("key to first changed pixel (median ms): minimal %.1f, overlay %.1f, ratio %.2f\n",
                mp, op, op / mp);
    std::printf("key to window exposed (median ms): minimal %.1f, overlay %.1f, ratio %.2f\n", mk,
                ok, ok / mk);
    std::printf("hotkey signal to window shown (median ms): minimal %.1f, overlay %.1f\n", ma, oa);
    globals->settings()->setServerSyncEnabled(false);
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
    globals->shutdown();
    return op / mp <= 1.5 ? 0 : 2;
}
