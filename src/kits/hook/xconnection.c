#include "kits/hook/xconnection.h"

#include <pthread.h>
#include <stddef.h>

/* More than the hook ever holds at once: two for the recording, one for the layout
 * watcher, one per posted event. */
#define MAX_CONNECTIONS 16

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static Display *g_displays[MAX_CONNECTIONS];
static int g_lost[MAX_CONNECTIONS];
static XIOErrorHandler g_previous = NULL;

static int slot_of(Display *display)
{
    for (int i = 0; i < MAX_CONNECTIONS; ++i) {
        if (g_displays[i] == display)
            return i;
    }
    return -1;
}

/* Xlib's handler is process-wide: other connections keep the one set before ours. */
static int on_io_error(Display *display)
{
    pthread_mutex_lock(&g_lock);
    const int slot = slot_of(display);
    if (slot >= 0)
        g_lost[slot] = 1;
    const XIOErrorHandler previous = g_previous;
    pthread_mutex_unlock(&g_lock);
    if (slot < 0 && previous)
        return previous(display);
    return 0;
}

/* Returning lets the call that met the loss return; the connection answers nothing
 * from then on. */
static void on_io_error_exit(Display *display, void *user_data)
{
    (void)display;
    (void)user_data;
}

Display *hook_open_display(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return NULL;
    pthread_mutex_lock(&g_lock);
    const int slot = slot_of(NULL);
    if (slot < 0) {
        pthread_mutex_unlock(&g_lock);
        XCloseDisplay(display);
        return NULL;
    }
    g_displays[slot] = display;
    g_lost[slot] = 0;
    /* Set again on each opening: a handler installed since then is chained, not lost. */
    const XIOErrorHandler previous = XSetIOErrorHandler(on_io_error);
    if (previous != on_io_error)
        g_previous = previous;
    pthread_mutex_unlock(&g_lock);
    XSetIOErrorExitHandler(display, on_io_error_exit, NULL);
    return display;
}

void hook_close_display(Display *display)
{
    if (!display)
        return;
    pthread_mutex_lock(&g_lock);
    const int slot = slot_of(display);
    pthread_mutex_unlock(&g_lock);
    /* Still listed while it closes: a loss met by the close is ours too. */
    XCloseDisplay(display);
    if (slot < 0)
        return;
    pthread_mutex_lock(&g_lock);
    g_displays[slot] = NULL;
    g_lost[slot] = 0;
    pthread_mutex_unlock(&g_lock);
}

int hook_display_lost(Display *display)
{
    pthread_mutex_lock(&g_lock);
    const int slot = slot_of(display);
    const int lost = slot >= 0 && g_lost[slot];
    pthread_mutex_unlock(&g_lock);
    return lost;
}
