/* Global keyboard and mouse hook for X11.
 *
 * A small C library with the calling conventions of libuiohook 1.2: set a logger and a
 * dispatch procedure, then hook_run() blocks on the calling thread and hands every
 * input event of the X server to the dispatch procedure until hook_stop() is called
 * from another thread. Events are recorded with XRecord, posted with XTest, and key
 * characters come from XLookupString. Key codes are set-1 scan codes; the raw code is
 * the X keycode, equal on a key's press and release. */
#ifndef TAVO_INPUTHOOK_H
#define TAVO_INPUTHOOK_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define UIOHOOK_SUCCESS 0x00
#define UIOHOOK_FAILURE 0x01
#define UIOHOOK_ERROR_OUT_OF_MEMORY 0x02
#define UIOHOOK_ERROR_X_OPEN_DISPLAY 0x20
#define UIOHOOK_ERROR_X_RECORD_NOT_FOUND 0x21
#define UIOHOOK_ERROR_X_RECORD_ALLOC_RANGE 0x22
#define UIOHOOK_ERROR_X_RECORD_CREATE_CONTEXT 0x23
#define UIOHOOK_ERROR_X_RECORD_ENABLE_CONTEXT 0x24
#define UIOHOOK_ERROR_X_RECORD_GET_CONTEXT 0x25

/* Logger levels. */
#define LOG_LEVEL_DEBUG 1
#define LOG_LEVEL_INFO 2
#define LOG_LEVEL_WARN 3
#define LOG_LEVEL_ERROR 4

typedef enum _event_type
{
    EVENT_HOOK_ENABLED = 1,
    EVENT_HOOK_DISABLED,
    EVENT_KEY_TYPED,
    EVENT_KEY_PRESSED,
    EVENT_KEY_RELEASED,
    EVENT_MOUSE_CLICKED,
    EVENT_MOUSE_PRESSED,
    EVENT_MOUSE_RELEASED,
    EVENT_MOUSE_MOVED,
    EVENT_MOUSE_DRAGGED,
    EVENT_MOUSE_WHEEL
} event_type;

typedef struct _keyboard_event_data
{
    uint16_t keycode;
    uint16_t rawcode;
    uint16_t keychar;
} keyboard_event_data;

typedef struct _mouse_event_data
{
    uint16_t button;
    uint16_t clicks;
    int16_t x;
    int16_t y;
} mouse_event_data;

typedef struct _mouse_wheel_event_data
{
    uint16_t clicks;
    int16_t x;
    int16_t y;
    uint8_t type;
    uint16_t amount;
    int16_t rotation;
    uint8_t direction;
} mouse_wheel_event_data;

/* 40 bytes on x86-64; the Wayland input helper writes the same record. */
typedef struct _uiohook_event
{
    event_type type;
    uint64_t time;
    uint16_t mask;
    uint16_t reserved;
    union {
        keyboard_event_data keyboard;
        mouse_event_data mouse;
        mouse_wheel_event_data wheel;
    } data;
} uiohook_event;

typedef void (*dispatcher_t)(uiohook_event *const);
typedef bool (*logger_t)(unsigned int, const char *, ...);

/* Modifier mask bits. */
#define MASK_SHIFT_L (1 << 0)
#define MASK_CTRL_L (1 << 1)
#define MASK_META_L (1 << 2)
#define MASK_ALT_L (1 << 3)
#define MASK_SHIFT_R (1 << 4)
#define MASK_CTRL_R (1 << 5)
#define MASK_META_R (1 << 6)
#define MASK_ALT_R (1 << 7)
#define MASK_SHIFT (MASK_SHIFT_L | MASK_SHIFT_R)
#define MASK_CTRL (MASK_CTRL_L | MASK_CTRL_R)
#define MASK_META (MASK_META_L | MASK_META_R)
#define MASK_ALT (MASK_ALT_L | MASK_ALT_R)
#define MASK_BUTTON1 (1 << 8)
#define MASK_BUTTON2 (1 << 9)
#define MASK_BUTTON3 (1 << 10)
#define MASK_BUTTON4 (1 << 11)
#define MASK_BUTTON5 (1 << 12)
#define MASK_NUM_LOCK (1 << 13)
#define MASK_CAPS_LOCK (1 << 14)
#define MASK_SCROLL_LOCK (1 << 15)

/* Mouse buttons: 1 left, 2 right, 3 middle, 4 and 5 the side buttons. */
#define MOUSE_NOBUTTON 0
#define MOUSE_BUTTON1 1
#define MOUSE_BUTTON2 2
#define MOUSE_BUTTON3 3
#define MOUSE_BUTTON4 4
#define MOUSE_BUTTON5 5

#define WHEEL_UNIT_SCROLL 1
#define WHEEL_BLOCK_SCROLL 2
#define WHEEL_VERTICAL_DIRECTION 3
#define WHEEL_HORIZONTAL_DIRECTION 4

#define CHAR_UNDEFINED 0xFFFF

/* Key codes (set-1 scan codes). */
#define VC_UNDEFINED 0x0000
#define VC_ESCAPE 0x0001
#define VC_1 0x0002
#define VC_0 0x000B
#define VC_BACKSPACE 0x000E
#define VC_TAB 0x000F
#define VC_Q 0x0010
#define VC_W 0x0011
#define VC_E 0x0012
#define VC_ENTER 0x001C
#define VC_CONTROL_L 0x001D
#define VC_A 0x001E
#define VC_SHIFT_L 0x002A
#define VC_Z 0x002C
#define VC_SHIFT_R 0x0036
#define VC_KP_MULTIPLY 0x0037
#define VC_ALT_L 0x0038
#define VC_SPACE 0x0039
#define VC_CAPS_LOCK 0x003A
#define VC_F1 0x003B
#define VC_F10 0x0044
#define VC_NUM_LOCK 0x0045
#define VC_SCROLL_LOCK 0x0046
#define VC_KP_SEPARATOR 0x0053
#define VC_F11 0x0057
#define VC_F12 0x0058
#define VC_F13 0x005B
#define VC_F14 0x005C
#define VC_F15 0x005D
#define VC_F16 0x0063
#define VC_F24 0x006B
#define VC_KATAKANA 0x0070
#define VC_UNDERSCORE 0x0073
#define VC_FURIGANA 0x0077
#define VC_KANJI 0x0079
#define VC_HIRAGANA 0x007B
#define VC_YEN 0x007D
#define VC_KP_COMMA 0x007E
#define VC_KP_EQUALS 0x0E0D
#define VC_KP_ENTER 0x0E1C
#define VC_CONTROL_R 0x0E1D
#define VC_KP_DIVIDE 0x0E35
#define VC_PRINTSCREEN 0x0E37
#define VC_ALT_R 0x0E38
#define VC_PAUSE 0x0E45
#define VC_HOME 0x0E47
#define VC_PAGE_UP 0x0E49
#define VC_END 0x0E4F
#define VC_PAGE_DOWN 0x0E51
#define VC_INSERT 0x0E52
#define VC_DELETE 0x0E53
#define VC_LESSER_GREATER 0x0E56
#define VC_META_L 0x0E5B
#define VC_META_R 0x0E5C
#define VC_CONTEXT_MENU 0x0E5D
#define VC_UP 0xE048
#define VC_LEFT 0xE04B
#define VC_CLEAR 0xE04C
#define VC_RIGHT 0xE04D
#define VC_DOWN 0xE050
#define VC_MEDIA_PREVIOUS 0xE010
#define VC_MEDIA_NEXT 0xE019
#define VC_VOLUME_MUTE 0xE020
#define VC_APP_CALCULATOR 0xE021
#define VC_MEDIA_PLAY 0xE022
#define VC_MEDIA_STOP 0xE024
#define VC_MEDIA_EJECT 0xE02C
#define VC_VOLUME_DOWN 0xE02E
#define VC_VOLUME_UP 0xE030
#define VC_BROWSER_HOME 0xE032
#define VC_APP_MUSIC 0xE03C
#define VC_POWER 0xE05E
#define VC_SLEEP 0xE05F
#define VC_WAKE 0xE063
#define VC_APP_PICTURES 0xE064
#define VC_BROWSER_SEARCH 0xE065
#define VC_BROWSER_FAVORITES 0xE066
#define VC_BROWSER_REFRESH 0xE067
#define VC_BROWSER_STOP 0xE068
#define VC_BROWSER_FORWARD 0xE069
#define VC_BROWSER_BACK 0xE06A
#define VC_APP_MAIL 0xE06C
#define VC_MEDIA_SELECT 0xE06D

/* The logger gets the library's messages with their level; NULL silences them. */
void hook_set_logger_proc(logger_t logger_proc);
/* Called on the hook_run() thread for every event; NULL drops the events. */
void hook_set_dispatch_proc(dispatcher_t dispatch_proc);

/* Blocks until hook_stop(). Returns UIOHOOK_SUCCESS after a stop, or the status of
 * the step that failed to start; UIOHOOK_FAILURE when a hook already runs. A lost X
 * server also ends the run (logged as an error), and only the run. */
int hook_run(void);
/* Ends a running (or starting) hook_run(). UIOHOOK_FAILURE when none runs. */
int hook_stop(void);

/* Posts a synthetic event to the X server. Mouse presses, releases and moves are
 * posted; other kinds are ignored. */
void hook_post_event(uiohook_event *const event);

/* The set-1 key code of an X keycode; VC_UNDEFINED when it has none. */
uint16_t hook_keycode_from_x(unsigned int xkeycode);

/* The Unicode character of an X key symbol; 0 when it has none. */
uint32_t hook_keysym_to_unicode(unsigned long keysym);

#ifdef __cplusplus
}
#endif

#endif
