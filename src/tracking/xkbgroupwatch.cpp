#include "tracking/xkbgroupwatch.h"

#include <QDebug>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <poll.h>

void watchXkbGroup(const std::atomic<bool> &stop,
                   const std::function<void(int oldGroup, int newGroup)> &changed)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("cannot open display\n", stderr);
        return;
    }
    int opcode = 0, eventBase = 0, errorBase = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor) ||
        !XkbSelectEvents(display, XkbUseCoreKbd, XkbAllEventsMask, XkbAllEventsMask)) {
        qDebug("XkbSelectEvents failed");
        XCloseDisplay(display);
        return;
    }
    XSync(display, False);

    int lastGroup = -1;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!stop.load()) {
        if (!XPending(display)) {
            // Sleeps at most 1 ms, less when the server writes.
            poll(&fd, 1, 1);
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
    const int rc = XCloseDisplay(display);
    if (rc != 0)
        qInfo() << "XCloseDisplay returned" << rc;
}
