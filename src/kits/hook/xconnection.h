/* The input hook's connections to the X server. Xlib ends the whole process when a
 * server goes away, from whichever thread noticed it; these connections instead only
 * report the loss, so the hook's own work ends and the rest of the program goes on. */
#ifndef TAVO_HOOK_XCONNECTION_H
#define TAVO_HOOK_XCONNECTION_H

#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* XOpenDisplay(NULL) that survives the loss of the server. NULL when it cannot open. */
Display *hook_open_display(void);
/* Closes a connection made by hook_open_display. */
void hook_close_display(Display *display);
/* 1 once the server of this connection went away. */
int hook_display_lost(Display *display);

#ifdef __cplusplus
}
#endif

#endif
