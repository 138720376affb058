#include "kits/hook/inputhook.h"
#include "privatexserver.h"
#include "processrunner.h"

#include <QMutex>
#include <QProcessEnvironment>
#include <QTest>
#include "testmain.h"
#include <QVector>

#include <cstdarg>
#include <cstdio>
#include <thread>

#include <X11/Xlib.h>

// The hook library against the test X server: events are made with xdotool and XTest
// and must come back as the library's records.
namespace {

QMutex eventLock;
QVector<uiohook_event> events;
QVector<unsigned int> logLevels;
QStringList logTexts;

void collect(uiohook_event *const event)
{
    QMutexLocker lock(&eventLock);
    events.append(*event);
}

bool logger(unsigned int level, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    QMutexLocker lock(&eventLock);
    logLevels.append(level);
    logTexts.append(QString::fromUtf8(text));
    return true;
}

QStringList takeLogTexts()
{
    QMutexLocker lock(&eventLock);
    const QStringList texts = logTexts;
    logTexts.clear();
    return texts;
}

QVector<uiohook_event> takeEvents()
{
    QMutexLocker lock(&eventLock);
    QVector<uiohook_event> copy = events;
    events.clear();
    return copy;
}

int countOf(event_type type)
{
    QMutexLocker lock(&eventLock);
    int n = 0;
    for (const uiohook_event &e : events)
        n += e.type == type;
    return n;
}

void setxkbmap(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("setxkbmap"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

// A key symbol bound to a spare key code for as long as the object lives. xdotool binds
// a missing symbol only for the moment of its key, and a slow hook may read the key code
// after that binding is gone.
class BoundKeysym
{
public:
    explicit BoundKeysym(const QString &name)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        int low = 0;
        int high = 0;
        XDisplayKeycodes(m_display, &low, &high);
        int perCode = 0;
        KeySym *map = XGetKeyboardMapping(m_display, KeyCode(low), high - low + 1, &perCode);
        for (int code = high; code >= low && m_code == 0; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - low) * perCode + i] == NoSymbol;
            if (empty)
                m_code = code;
        }
        XFree(map);
        if (m_code == 0 || sym == NoSymbol)
            return;
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(m_display, m_code, 2, syms, 1);
        XSync(m_display, False);
    }
    ~BoundKeysym()
    {
        if (!m_display)
            return;
        if (m_code != 0) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(m_display, m_code, 2, none, 1);
            XSync(m_display, False);
        }
        XCloseDisplay(m_display);
    }
    bool isBound() const { return m_display && m_code != 0; }

private:
    Display *m_display = nullptr;
    int m_code = 0;
};

QVector<uiohook_event> ofTypes(const QVector<uiohook_event> &all, QVector<int> types)
{
    QVector<uiohook_event> out;
    for (const uiohook_event &e : all) {
        if (types.contains(e.type))
            out.append(e);
    }
    return out;
}

} // namespace

class TestInputHook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
        hook_set_dispatch_proc(&collect);
        hook_set_logger_proc(&logger);
    }

    void recordLayout()
    {
        QCOMPARE(sizeof(uiohook_event), size_t(40));
        QCOMPARE(offsetof(uiohook_event, time), size_t(8));
        QCOMPARE(offsetof(uiohook_event, mask), size_t(16));
        QCOMPARE(offsetof(uiohook_event, reserved), size_t(18));
        QCOMPARE(offsetof(uiohook_event, data), size_t(20));
        QCOMPARE(offsetof(mouse_wheel_event_data, amount), size_t(8));
        QCOMPARE(offsetof(mouse_wheel_event_data, direction), size_t(12));
    }

    void keycodes_data()
    {
        QTest::addColumn<uint>("xkeycode");
        QTest::addColumn<uint>("code");
        QTest::newRow("escape") << 9u << uint(VC_ESCAPE);
        QTest::newRow("w") << 25u << uint(VC_W);
        QTest::newRow("a") << 38u << uint(VC_A);
        QTest::newRow("left shift") << 50u << uint(VC_SHIFT_L);
        QTest::newRow("keypad dot") << 91u << uint(VC_KP_SEPARATOR);
        QTest::newRow("less-greater") << 94u << uint(VC_LESSER_GREATER);
        QTest::newRow("F12") << 96u << uint(VC_F12);
        QTest::newRow("right ctrl") << 105u << uint(VC_CONTROL_R);
        QTest::newRow("right alt") << 108u << uint(VC_ALT_R);
        QTest::newRow("left arrow") << 113u << uint(VC_LEFT);
        QTest::newRow("delete") << 119u << uint(VC_DELETE);
        QTest::newRow("left meta") << 133u << uint(VC_META_L);
        QTest::newRow("F13") << 191u << uint(VC_F13);
        QTest::newRow("F24") << 202u << uint(VC_F24);
        QTest::newRow("below the range") << 8u << uint(VC_UNDEFINED);
        QTest::newRow("zero") << 0u << uint(VC_UNDEFINED);
        QTest::newRow("unlisted") << 255u << uint(VC_UNDEFINED);
        QTest::newRow("above a byte") << 300u << uint(VC_UNDEFINED);
    }

    void keycodes()
    {
        QFETCH(uint, xkeycode);
        QFETCH(uint, code);
        QCOMPARE(uint(hook_keycode_from_x(xkeycode)), code);
    }

    void stopWithoutRunIsRefused()
    {
        QCOMPARE(hook_stop(), UIOHOOK_FAILURE);
        QCOMPARE(hook_stop(), UIOHOOK_FAILURE);
    }

    void noDisplay()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":9876");
        logLevels.clear();
        const int status = hook_run();
        qputenv("DISPLAY", display);
        QCOMPARE(status, UIOHOOK_ERROR_X_OPEN_DISPLAY);
        QVERIFY(logLevels.contains(LOG_LEVEL_ERROR));
        QVERIFY(takeEvents().isEmpty());
    }

    void runAndStop()
    {
        {
            QMutexLocker lock(&eventLock);
            logLevels.clear();
        }
        startHook();
        QCOMPARE(hook_run(), UIOHOOK_FAILURE); // one run at a time
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        QCOMPARE(hook_stop(), UIOHOOK_FAILURE);
        const QVector<uiohook_event> all = takeEvents();
        QCOMPARE(all.first().type, EVENT_HOOK_ENABLED);
        QCOMPARE(all.last().type, EVENT_HOOK_DISABLED);
        // The start is told at debug level; nothing went wrong.
        QMutexLocker lock(&eventLock);
        QVERIFY(logLevels.contains(LOG_LEVEL_DEBUG));
        QVERIFY(!logLevels.contains(LOG_LEVEL_ERROR));
    }

    // Press, typed and release records with the modifier masks, in order.
    void keyCombination()
    {
        startHook();
        xdotool({"key", "ctrl+alt+w"});
        QTRY_COMPARE(countOf(EVENT_KEY_RELEASED), 3);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> keys =
            ofTypes(takeEvents(), {EVENT_KEY_PRESSED, EVENT_KEY_TYPED, EVENT_KEY_RELEASED});
        struct Expected
        {
            int type;
            uint16_t code;
            uint16_t mask;
        };
        const Expected expected[] = {
            {EVENT_KEY_PRESSED, VC_CONTROL_L, MASK_CTRL_L},
            {EVENT_KEY_PRESSED, VC_ALT_L, MASK_CTRL_L | MASK_ALT_L},
            {EVENT_KEY_PRESSED, VC_W, MASK_CTRL_L | MASK_ALT_L},
            {EVENT_KEY_TYPED, VC_UNDEFINED, MASK_CTRL_L | MASK_ALT_L},
            // xdotool lets go in the order it pressed.
            {EVENT_KEY_RELEASED, VC_CONTROL_L, MASK_ALT_L},
            {EVENT_KEY_RELEASED, VC_ALT_L, 0},
            {EVENT_KEY_RELEASED, VC_W, 0},
        };
        QCOMPARE(keys.size(), int(std::size(expected)));
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(int(keys[i].type), expected[i].type);
            QCOMPARE(keys[i].data.keyboard.keycode, expected[i].code);
            QCOMPARE(keys[i].mask & 0xFF, int(expected[i].mask));
        }
        // Ctrl+W types the control character, from W's key.
        QCOMPARE(keys[3].data.keyboard.keychar, uint16_t(0x17));
        QCOMPARE(keys[3].data.keyboard.rawcode, keys[2].data.keyboard.rawcode);
        QCOMPARE(keys[4].data.keyboard.rawcode, keys[0].data.keyboard.rawcode);
        QCOMPARE(keys[6].data.keyboard.rawcode, keys[2].data.keyboard.rawcode);
    }

    // Shift let go before the letter: the letter's release carries the press's raw code.
    void shiftReleasedFirst()
    {
        startHook();
        xdotool({"keydown", "shift", "keydown", "a", "keyup", "shift", "keyup", "a"});
        QTRY_COMPARE(countOf(EVENT_KEY_RELEASED), 2);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> keys =
            ofTypes(takeEvents(), {EVENT_KEY_PRESSED, EVENT_KEY_TYPED, EVENT_KEY_RELEASED});
        QCOMPARE(keys.size(), 5);
        QCOMPARE(keys[1].type, EVENT_KEY_PRESSED);
        QCOMPARE(keys[1].data.keyboard.keycode, uint16_t(VC_A));
        QCOMPARE(keys[1].mask & MASK_SHIFT, MASK_SHIFT_L);
        QCOMPARE(keys[2].type, EVENT_KEY_TYPED);
        QCOMPARE(keys[2].data.keyboard.keychar, uint16_t('A'));
        QCOMPARE(keys[4].type, EVENT_KEY_RELEASED);
        QCOMPARE(keys[4].data.keyboard.keycode, uint16_t(VC_A));
        QCOMPARE(keys[4].mask & MASK_SHIFT, 0);
        QCOMPARE(keys[4].data.keyboard.rawcode, keys[1].data.keyboard.rawcode);
    }

    // Latin-1 whatever the locale; a character outside it through its key symbol.
    void typedCharacter_data()
    {
        QTest::addColumn<QString>("keysym");
        QTest::addColumn<uint>("character");
        QTest::newRow("euro") << "EuroSign" << 0x20ACu;
        QTest::newRow("e acute") << "eacute" << 0xE9u;
        QTest::newRow("period") << "period" << uint('.');
        QTest::newRow("space") << "space" << uint(' ');
    }

    void typedCharacter()
    {
        QFETCH(QString, keysym);
        QFETCH(uint, character);
        BoundKeysym bound(keysym);
        QVERIFY(bound.isBound());
        startHook();
        xdotool({"key", keysym});
        QTRY_COMPARE(countOf(EVENT_KEY_RELEASED), 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> typed = ofTypes(takeEvents(), {EVENT_KEY_TYPED});
        QCOMPARE(typed.size(), 1);
        QCOMPARE(uint(typed[0].data.keyboard.keychar), character);
    }

    void postedButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(MOUSE_BUTTON1);
        QTest::newRow("right") << int(MOUSE_BUTTON2);
        QTest::newRow("middle") << int(MOUSE_BUTTON3);
    }

    void postedButtons()
    {
        QFETCH(int, button);
        startHook();
        for (event_type type : {EVENT_MOUSE_PRESSED, EVENT_MOUSE_RELEASED}) {
            uiohook_event e{};
            e.type = type;
            e.data.mouse.button = uint16_t(button);
            e.data.mouse.clicks = 1;
            e.data.mouse.x = 321;
            e.data.mouse.y = 123;
            hook_post_event(&e);
        }
        QTRY_COMPARE(countOf(EVENT_MOUSE_CLICKED), 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> buttons =
            ofTypes(takeEvents(), {EVENT_MOUSE_PRESSED, EVENT_MOUSE_RELEASED, EVENT_MOUSE_CLICKED});
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0].type, EVENT_MOUSE_PRESSED);
        QCOMPARE(buttons[0].mask & (MASK_BUTTON1 << (button - 1)), MASK_BUTTON1 << (button - 1));
        QCOMPARE(buttons[1].type, EVENT_MOUSE_RELEASED);
        QCOMPARE(buttons[2].type, EVENT_MOUSE_CLICKED);
        for (const uiohook_event &e : buttons) {
            QCOMPARE(int(e.data.mouse.button), button);
            QCOMPARE(e.data.mouse.clicks, uint16_t(1));
            QCOMPARE(e.data.mouse.x, int16_t(321));
            QCOMPARE(e.data.mouse.y, int16_t(123));
        }
    }

    void wheel_data()
    {
        QTest::addColumn<QString>("xbutton");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("direction");
        QTest::newRow("up") << "4" << -1 << int(WHEEL_VERTICAL_DIRECTION);
        QTest::newRow("down") << "5" << 1 << int(WHEEL_VERTICAL_DIRECTION);
        QTest::newRow("left") << "6" << -1 << int(WHEEL_HORIZONTAL_DIRECTION);
        QTest::newRow("right") << "7" << 1 << int(WHEEL_HORIZONTAL_DIRECTION);
    }

    void wheel()
    {
        QFETCH(QString, xbutton);
        QFETCH(int, rotation);
        QFETCH(int, direction);
        startHook();
        xdotool({"mousemove", "40", "50", "click", xbutton});
        QTRY_COMPARE(countOf(EVENT_MOUSE_WHEEL), 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> all = takeEvents();
        const QVector<uiohook_event> wheel = ofTypes(all, {EVENT_MOUSE_WHEEL});
        QCOMPARE(wheel[0].data.wheel.rotation, int16_t(rotation));
        QCOMPARE(wheel[0].data.wheel.amount, uint16_t(3));
        QCOMPARE(wheel[0].data.wheel.type, uint8_t(WHEEL_UNIT_SCROLL));
        QCOMPARE(int(wheel[0].data.wheel.direction), direction);
        QCOMPARE(wheel[0].data.wheel.x, int16_t(40));
        QCOMPARE(wheel[0].data.wheel.y, int16_t(50));
        // A notch is no button press.
        QVERIFY(ofTypes(all, {EVENT_MOUSE_PRESSED, EVENT_MOUSE_RELEASED}).isEmpty());
    }

    void moveAndDrag()
    {
        xdotool({"mousemove", "10", "10"});
        startHook();
        xdotool({"mousemove", "100", "120"});
        QTRY_COMPARE(countOf(EVENT_MOUSE_MOVED), 1);
        xdotool({"mousedown", "1", "mousemove", "200", "220", "mouseup", "1"});
        QTRY_COMPARE(countOf(EVENT_MOUSE_RELEASED), 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> all = takeEvents();
        const QVector<uiohook_event> moved = ofTypes(all, {EVENT_MOUSE_MOVED});
        QCOMPARE(moved[0].data.mouse.x, int16_t(100));
        QCOMPARE(moved[0].data.mouse.y, int16_t(120));
        const QVector<uiohook_event> dragged = ofTypes(all, {EVENT_MOUSE_DRAGGED});
        QCOMPARE(dragged.size(), 1);
        QCOMPARE(dragged[0].data.mouse.x, int16_t(200));
        QVERIFY(dragged[0].mask & MASK_BUTTON1);
        // A press that moved before its release is no click.
        QVERIFY(ofTypes(all, {EVENT_MOUSE_CLICKED}).isEmpty());
    }

    void doubleClick()
    {
        startHook();
        xdotool({"click", "--repeat", "2", "--delay", "50", "1"});
        QTRY_COMPARE(countOf(EVENT_MOUSE_RELEASED), 2);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        const QVector<uiohook_event> presses = ofTypes(takeEvents(), {EVENT_MOUSE_PRESSED});
        QCOMPARE(presses[0].data.mouse.clicks, uint16_t(1));
        QCOMPARE(presses[1].data.mouse.clicks, uint16_t(2));
    }

    // Key symbols of the legacy blocks give the characters the X definitions name.
    void keysymToUnicode_data()
    {
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<uint>("character");
        QTest::newRow("space") << 0x20u << 0x20u;
        QTest::newRow("e acute (Latin-1)") << 0xE9u << 0xE9u;
        QTest::newRow("A ogonek (Latin-2)") << 0x1A1u << 0x104u;
        QTest::newRow("kana A") << 0x4B1u << 0x30A2u;
        QTest::newRow("Cyrillic dje, first of its block") << 0x6A1u << 0x452u;
        QTest::newRow("Cyrillic a") << 0x6C1u << 0x430u;
        QTest::newRow("Cyrillic IO") << 0x6B3u << 0x401u;
        QTest::newRow("Cyrillic HARDSIGN, last") << 0x6FFu << 0x42Au;
        QTest::newRow("Greek ALPHA accent, first") << 0x7A1u << 0x386u;
        QTest::newRow("Greek alpha") << 0x7E1u << 0x3B1u;
        QTest::newRow("Greek final sigma") << 0x7F3u << 0x3C2u;
        QTest::newRow("Greek omega, last") << 0x7F9u << 0x3C9u;
        QTest::newRow("Hebrew double low line, first") << 0xCDFu << 0x2017u;
        QTest::newRow("Hebrew aleph") << 0xCE0u << 0x5D0u;
        QTest::newRow("Hebrew taw, last") << 0xCFAu << 0x5EAu;
        QTest::newRow("Thai ko kai") << 0xDA1u << 0xE01u;
        QTest::newRow("Latin-9 OE") << 0x13BCu << 0x152u;
        QTest::newRow("euro") << 0x20ACu << 0x20ACu;
        QTest::newRow("Unicode range") << 0x1000430u << 0x430u;
        QTest::newRow("Unicode range above the planes") << 0x1110000u << 0u;
        QTest::newRow("Cyrillic gap") << 0x6A0u << 0u;
        QTest::newRow("between Greek and the next block") << 0x7FAu << 0u;
        QTest::newRow("Return") << 0xFF0Du << 0u;
        QTest::newRow("delete character") << 0x7Fu << 0u;
        QTest::newRow("none") << 0u << 0u;
    }

    void keysymToUnicode()
    {
        QFETCH(uint, keysym);
        QFETCH(uint, character);
        QCOMPARE(uint(hook_keysym_to_unicode(keysym)), character);
    }

    // A key of a Cyrillic, Greek or Hebrew layout types its letter.
    void typedInLayouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keysym");
        QTest::addColumn<uint>("character");
        QTest::newRow("ru ef") << "ru"
                               << "Cyrillic_ef" << 0x444u;
        QTest::newRow("ru capital ya") << "ru"
                                       << "Cyrillic_YA" << 0x42Fu;
        QTest::newRow("gr alpha") << "gr"
                                  << "Greek_alpha" << 0x3B1u;
        QTest::newRow("il aleph") << "il"
                                  << "hebrew_aleph" << 0x5D0u;
    }

    void typedInLayouts()
    {
        QFETCH(QString, layout);
        QFETCH(QString, keysym);
        QFETCH(uint, character);
        setxkbmap({"-layout", layout});
        startHook();
        xdotool({"key", keysym});
        QTRY_COMPARE(countOf(EVENT_KEY_TYPED), 1);
        QTRY_VERIFY(countOf(EVENT_KEY_RELEASED) >= 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
        QVector<uint> typed;
        for (const uiohook_event &e : ofTypes(takeEvents(), {EVENT_KEY_TYPED}))
            typed << e.data.keyboard.keychar;
        QCOMPARE(typed, QVector<uint>{character});
    }

    // The server goes away during a run: the run ends and says why; the process lives
    // on and the next run works.
    void lostServer()
    {
        PrivateXServer server;
        QVERIFY(server.start());
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", server.display().toLocal8Bit());
        takeLogTexts();
        startHook();
        // Posted events open a connection of their own.
        uiohook_event move{};
        move.type = EVENT_MOUSE_MOVED;
        move.data.mouse.x = 5;
        move.data.mouse.y = 6;
        hook_post_event(&move);
        QTRY_COMPARE(countOf(EVENT_MOUSE_MOVED), 1);
        server.kill();
        m_thread.join();
        qputenv("DISPLAY", display);
        QCOMPARE(m_status.load(), UIOHOOK_SUCCESS);
        const QStringList texts = takeLogTexts();
        QVERIFY2(texts.contains("X server connection lost; the hook ends"),
                 qPrintable(texts.join('\n')));
        QCOMPARE(takeEvents().last().type, EVENT_HOOK_DISABLED);
        QCOMPARE(hook_stop(), UIOHOOK_FAILURE);
        // Posting to a server that is gone is refused and logged, nothing more.
        qputenv("DISPLAY", server.display().toLocal8Bit());
        hook_post_event(&move);
        qputenv("DISPLAY", display);
        QVERIFY(takeLogTexts().contains("Failed to open X11 display"));

        startHook();
        xdotool({"key", "x"});
        QTRY_COMPARE(countOf(EVENT_KEY_RELEASED), 1);
        QCOMPARE(stopHook(), UIOHOOK_SUCCESS);
    }

    // A failed check leaves the hook running: end it before the next test.
    void cleanup()
    {
        if (m_thread.joinable()) {
            hook_stop();
            m_thread.join();
        }
    }

    void cleanupTestCase() { setxkbmap({"-layout", "us"}); }

private:
    void startHook()
    {
        takeEvents();
        m_status = -1;
        m_thread = std::thread([this] { m_status = hook_run(); });
        QTRY_COMPARE(countOf(EVENT_HOOK_ENABLED), 1);
    }

    int stopHook()
    {
        const int stopped = hook_stop();
        m_thread.join();
        return stopped == UIOHOOK_SUCCESS ? m_status.load() : stopped;
    }

    std::thread m_thread;
    std::atomic<int> m_status{-1};
};

TAVO_TEST_GUILESS_MAIN(TestInputHook)
#include "tst_inputhook.moc"
