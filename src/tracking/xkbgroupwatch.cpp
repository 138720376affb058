#include "tracking/xkbgroupwatch.h"

#include "kits/hook/xconnection.h"

#include <QDebug>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {
// Only a safety net: stops wake the watcher through the eventfd.
constexpr int idleCheckMs = 500;
} // namespace

void watchXkbGroup(const std::atomic<bool> &stop, int wakeFd,
                   const std::function<void(int oldGroup, int newGroup)> &changed)
{
    Display *display = hook_open_display();
    if (!display) {
        std::fputs("cannot open display\n", stderr);
        return;
    }
    int opcode = 0, eventBase = 0, errorBase = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor) ||
        !XkbSelectEvents(display, XkbUseCoreKbd, XkbAllEventsMask, XkbAllEventsMask)) {
        qDebug("XkbSelectEvents failed");
        hook_close_display(display);
        return;
    }
    XSync(display, False);

    int lastGroup = -1;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stop.load()) {
        if (!XPending(display)) {
            // A poll every millisecond cost 2 % of a core; this sleeps until woken.
            fds[0].revents = fds[1].revents = 0;
            poll(fds, wakeFd >= 0 ? 2 : 1, idleCheckMs);
            if (fds[1].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
            }
            if (hook_display_lost(display) || (fds[0].revents & (POLLHUP | POLLERR))) {
                qInfo("keyboard layout watch: X server connection lost");
                break;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != eventBase)
            continue;
        const XkbEvent *xkb = reinterpret_cast<const XkbEvent *>(&event);
        if (xkb->any.xkb_type != XkbStateNotify || xkb->state.group == lastGroup)
            continue;
        const int previous = lastGroup;
        lastGroup = xkb->state.group;
        if (previous >= 0)
            changed(previous, lastGroup);
    }
    hook_close_display(display);
}
