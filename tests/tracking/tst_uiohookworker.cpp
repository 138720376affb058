#include "app/globals.h"
#include "settings/hotkeyregistry.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"

// The worker's handlers with hook records made here: key names, flags, the key
// tables, typed texts, the hotkey mark and what reaches the log.
namespace {

QStringList messages;
QtMessageHandler previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messages << text;
    previousHandler(type, context, text);
}

uiohook_event keyRecord(event_type type, quint16 code, quint16 raw, quint16 mask,
                        quint16 character = CHAR_UNDEFINED)
{
    uiohook_event e{};
    e.type = type;
    e.mask = mask;
    e.data.keyboard.keycode = code;
    e.data.keyboard.rawcode = raw;
    e.data.keyboard.keychar = character;
    return e;
}

void key(event_type type, quint16 code, quint16 raw, quint16 mask = 0,
         quint16 character = CHAR_UNDEFINED)
{
    uiohook_event e = keyRecord(type, code, raw, mask, character);
    UiohookWorker::instance()->handleKeyEvent(&e);
}

} // namespace

class TestUiohookWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(&captureMessages);
        QVERIFY(UiohookWorker::instance());
    }

    void cleanup()
    {
        // Every test starts with no key held.
        UiohookWorker::instance()->hook_stop();
        Globals::instance()->setKeylogger(false);
        messages.clear();
    }

    void keyNames_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<bool>("printable");
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<QString>("name");
        QTest::newRow("letter") << 0x0011u << true << true << "W";
        QTest::newRow("letter excluded") << 0x0011u << false << true << "";
        QTest::newRow("digit") << 0x000Bu << true << true << "0";
        QTest::newRow("backquote") << 0x0029u << true << true << "`";
        QTest::newRow("backslash") << 0x002Bu << true << true << "\\";
        QTest::newRow("slash") << 0x0035u << true << true << "/";
        QTest::newRow("M") << 0x0032u << true << true << "M";
        QTest::newRow("space without printables") << 0x0039u << false << true << "SPACE";
        QTest::newRow("F16") << 0x0063u << false << true << "F16";
        QTest::newRow("F24") << 0x006Bu << false << true << "F24";
        QTest::newRow("delete") << 0x0E53u << true << true << "DEL";
        QTest::newRow("keypad delete") << 0xEE53u << true << true << "KEYPAD_DELETE";
        QTest::newRow("keypad star") << 0x0037u << true << true << "KEYPAD_*";
        QTest::newRow("media select") << 0xE06Du << true << true << "MEDIA_SELECT";
        QTest::newRow("ctrl suppressed") << 0x001Du << true << true << "";
        QTest::newRow("ctrl") << 0x001Du << true << false << "CTRL";
        QTest::newRow("right ctrl") << 0x0E1Du << true << false << "CTRL";
        QTest::newRow("right alt") << 0x0E38u << true << false << "ALTGR";
        QTest::newRow("right meta") << 0x0E5Cu << true << false << "META";
        QTest::newRow("menu") << 0x0E5Du << false << false << "MENU";
        QTest::newRow("undefined") << 0x0000u << true << false << "";
        QTest::newRow("unlisted") << 0x1234u << true << false << "";
    }

    void keyNames()
    {
        QFETCH(uint, code);
        QFETCH(bool, printable);
        QFETCH(bool, suppress);
        QFETCH(QString, name);
        QCOMPARE(UiohookWorker::keyCodeName(quint16(code), printable, suppress), name);
    }

    void flags_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("combination");
        QTest::newRow("right ctrl + W") << uint(MASK_CTRL_R) << uint(VC_W) << 0x08 << true;
        QTest::newRow("ctrl+alt + W")
            << uint(MASK_CTRL_L | MASK_ALT_L) << uint(VC_W) << 0x0C << true;
        QTest::newRow("altgr + E") << uint(MASK_ALT_R) << uint(VC_E) << 0x20 << false;
        QTest::newRow("altgr+shift + E")
            << uint(MASK_ALT_R | MASK_SHIFT_L) << uint(VC_E) << 0x22 << true;
        QTest::newRow("right shift + A") << uint(MASK_SHIFT_R) << uint(VC_A) << 0x02 << false;
        QTest::newRow("meta + A") << uint(MASK_META_R) << uint(VC_A) << 0x10 << true;
        QTest::newRow("ctrl itself") << uint(MASK_CTRL_L) << uint(VC_CONTROL_L) << 0x08 << false;
        QTest::newRow("alt itself") << uint(MASK_ALT_L) << uint(VC_ALT_L) << 0x04 << false;
        QTest::newRow("buttons and locks")
            << uint(MASK_BUTTON1 | MASK_CAPS_LOCK) << uint(VC_A) << 0 << false;
    }

    void flags()
    {
        QFETCH(uint, mask);
        QFETCH(uint, code);
        QFETCH(int, flags);
        QFETCH(bool, combination);
        const qint8 got = UiohookWorker::modifierFlags(quint16(mask));
        QCOMPARE(int(got), flags);
        QCOMPARE(UiohookWorker::isCombination(got, quint16(code)), combination);
    }

    // A held key: one press, repeats only counted, one release; a stray release warns.
    void pressRepeatRelease()
    {
        UiohookWorker *w = UiohookWorker::instance();
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy pressed(w, &UiohookWorker::keyPressed);
        QSignalSpy released(w, &UiohookWorker::keyReleased);
        t->resetCounts();
        key(EVENT_KEY_PRESSED, VC_A, 38);
        key(EVENT_KEY_PRESSED, VC_A, 38);
        key(EVENT_KEY_PRESSED, VC_A, 38);
        key(EVENT_KEY_RELEASED, VC_A, 38);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed[0][0].value<qint8>(), qint8(0));
        QCOMPARE(pressed[0][1].toString(), QStringLiteral("A"));
        QCOMPARE(released.count(), 1);
        QCOMPARE(released[0][0].toString(), QStringLiteral("A"));
        QCOMPARE(t->keyPressCount(), 4);

        QTest::ignoreMessage(QtWarningMsg, "released key not marked as pressed");
        key(EVENT_KEY_RELEASED, VC_A, 38);
        QCOMPARE(released.count(), 1);
        // After its release the key is new again.
        key(EVENT_KEY_PRESSED, VC_A, 38);
        QCOMPARE(pressed.count(), 2);
    }

    void ctrlAlone()
    {
        QSignalSpy pressed(UiohookWorker::instance(), &UiohookWorker::keyPressed);
        QSignalSpy released(UiohookWorker::instance(), &UiohookWorker::keyReleased);
        key(EVENT_KEY_PRESSED, VC_CONTROL_L, 37, MASK_CTRL_L);
        key(EVENT_KEY_RELEASED, VC_CONTROL_L, 37, 0);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(int(pressed[0][0].value<qint8>()), 0x08);
        QCOMPARE(pressed[0][1].toString(), QString());
        QCOMPARE(released[0][0].toString(), QStringLiteral("CTRL"));
    }

    // A key held while the hook restarts: its release warns and emits nothing.
    void stopEmptiesTables()
    {
        QSignalSpy released(UiohookWorker::instance(), &UiohookWorker::keyReleased);
        key(EVENT_KEY_PRESSED, VC_A, 38);
        QCOMPARE(UiohookWorker::instance()->hook_stop(), UIOHOOK_FAILURE);
        QTest::ignoreMessage(QtWarningMsg, "released key not marked as pressed");
        key(EVENT_KEY_RELEASED, VC_A, 38);
        QCOMPARE(released.count(), 0);
    }

    void typed_data()
    {
        QTest::addColumn<uint>("held");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("character");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << uint(VC_A) << 0u << uint('a') << "a";
        QTest::newRow("period") << 0x0034u << 0u << uint('.') << ".";
        QTest::newRow("space") << uint(VC_SPACE) << 0u << uint(' ') << "";
        QTest::newRow("enter") << uint(VC_ENTER) << 0u << uint('\r') << "";
        QTest::newRow("euro with altgr") << uint(VC_E) << uint(MASK_ALT_R) << 0x20ACu << "€";
        QTest::newRow("e acute with altgr") << uint(VC_E) << uint(MASK_ALT_R) << 0xE9u << "é";
        QTest::newRow("ctrl+w") << uint(VC_W) << uint(MASK_CTRL_L) << 0x17u << "";
        QTest::newRow("bang with ctrl")
            << uint(VC_1) << uint(MASK_CTRL_L | MASK_SHIFT_L) << uint('!') << "";
        QTest::newRow("letter with ctrl") << uint(VC_A) << uint(MASK_CTRL_L) << uint('a') << "a";
        QTest::newRow("no character") << uint(VC_A) << 0u << 0u << "";
    }

    void typed()
    {
        QFETCH(uint, held);
        QFETCH(uint, mask);
        QFETCH(uint, character);
        QFETCH(QString, text);
        QSignalSpy typed(UiohookWorker::instance(), &UiohookWorker::keyTyped);
        key(EVENT_KEY_PRESSED, quint16(held), 50, quint16(mask));
        key(EVENT_KEY_TYPED, VC_UNDEFINED, 50, quint16(mask), quint16(character));
        QCOMPARE(typed.count(), 1);
        QCOMPARE(typed[0][0].toString(), text);
    }

    void lastTypedText_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 0u << uint(VC_W) << "W";
        QTest::newRow("shift") << uint(MASK_SHIFT_L) << uint(VC_W) << "SHIFT+W";
        QTest::newRow("all, own order")
            << uint(MASK_CTRL_L | MASK_ALT_L | MASK_SHIFT_R | MASK_META_L | MASK_ALT_R)
            << uint(VC_F1) << "SHIFT+ALT+CTRL+META+ALTGR+F1";
        QTest::newRow("modifier alone") << uint(MASK_CTRL_L) << uint(VC_CONTROL_L) << "CTRL";
    }

    void lastTypedText()
    {
        QFETCH(uint, mask);
        QFETCH(uint, code);
        QFETCH(QString, text);
        key(EVENT_KEY_PRESSED, quint16(code), 70, quint16(mask));
        QCOMPARE(UiohookWorker::instance()->lastTypedText(), text);
    }

    // A press of a registered hotkey is marked consumed; others are not.
    void hotkeyMarked()
    {
        const QKeySequence sequence(QStringLiteral("Ctrl+Alt+W"));
        HotkeyRegistry::claim(sequence, nullptr);
        uiohook_event hit = keyRecord(EVENT_KEY_PRESSED, VC_W, 25, MASK_CTRL_L | MASK_ALT_L);
        UiohookWorker::instance()->handleKeyEvent(&hit);
        uiohook_event other = keyRecord(EVENT_KEY_PRESSED, VC_Q, 24, MASK_CTRL_L | MASK_ALT_L);
        UiohookWorker::instance()->handleKeyEvent(&other);
        uiohook_event partial = keyRecord(EVENT_KEY_PRESSED, VC_E, 26, MASK_CTRL_L);
        UiohookWorker::instance()->handleKeyEvent(&partial);
        HotkeyRegistry::release(sequence);
        QCOMPARE(hit.reserved, quint16(1));
        QCOMPARE(other.reserved, quint16(0));
        QCOMPARE(partial.reserved, quint16(0));
    }

    // The keylogger writes event kinds and masks only, never what was typed.
    void keyloggerLines()
    {
        Globals::instance()->setKeylogger(true);
        key(EVENT_KEY_PRESSED, VC_W, 25, MASK_CTRL_L | MASK_ALT_L);
        key(EVENT_KEY_TYPED, VC_UNDEFINED, 25, MASK_CTRL_L | MASK_ALT_L, 'w');
        key(EVENT_KEY_RELEASED, VC_W, 25, MASK_ALT_L);
        key(EVENT_KEY_PRESSED, VC_W, 25, 0);
        key(EVENT_KEY_PRESSED, VC_W, 25, 0); // repeat: no line
        const QStringList expected = {
            "UiohookWorker: key pressed, mask: 10", "UiohookWorker: key typed, mask: 10",
            "UiohookWorker: key released, mask: 8", "UiohookWorker: key pressed, mask: 0"};
        QCOMPARE(messages, expected);

        Globals::instance()->setKeylogger(false);
        messages.clear();
        key(EVENT_KEY_RELEASED, VC_W, 25, 0);
        key(EVENT_KEY_TYPED, VC_UNDEFINED, 25, 0, 'w');
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    void mouse()
    {
        UiohookWorker *w = UiohookWorker::instance();
        QSignalSpy pressed(w, &UiohookWorker::mousePressed);
        QSignalSpy released(w, &UiohookWorker::mouseReleased);
        QSignalSpy moved(w, &UiohookWorker::mouseMoved);
        QSignalSpy wheel(w, &UiohookWorker::mouseWheel);
        QSignalSpy recordingPress(Globals::instance(), &Globals::mousePressed);

        uiohook_event e{};
        e.type = EVENT_MOUSE_PRESSED;
        e.data.mouse = {MOUSE_BUTTON2, 2, 15, -7};
        w->handleMouseEvent(&e);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed[0][0].toPoint(), QPoint(15, -7));
        QCOMPARE(pressed[0][1].toInt(), 2);
        QCOMPARE(pressed[0][2].value<uint16_t>(), uint16_t(MOUSE_BUTTON2));
        QCOMPARE(recordingPress.count(), 0);
        QCOMPARE(w->lastMousePosition(), QPoint(15, -7));

        Globals::instance()->setRecording(true);
        w->handleMouseEvent(&e);
        Globals::instance()->setRecording(false);
        QCOMPARE(recordingPress.count(), 1);

        e.type = EVENT_MOUSE_RELEASED;
        w->handleMouseEvent(&e);
        QCOMPARE(released.count(), 1);
        e.type = EVENT_MOUSE_CLICKED;
        w->handleMouseEvent(&e);
        QCOMPARE(pressed.count() + released.count() + moved.count(), 3);
        e.type = EVENT_MOUSE_DRAGGED;
        e.data.mouse.x = 40;
        w->handleMouseEvent(&e);
        QCOMPARE(moved[0][0].toPoint(), QPoint(40, -7));

        uiohook_event roll{};
        roll.type = EVENT_MOUSE_WHEEL;
        roll.data.wheel.x = 3;
        roll.data.wheel.y = 4;
        roll.data.wheel.type = WHEEL_BLOCK_SCROLL;
        roll.data.wheel.amount = 3;
        roll.data.wheel.rotation = -2;
        roll.data.wheel.direction = WHEEL_VERTICAL_DIRECTION;
        w->handleMouseEvent(&roll);
        QCOMPARE(wheel.count(), 1);
        QCOMPARE(wheel[0][0].toPoint(), QPoint(3, 4));
        QCOMPARE(wheel[0][1].toBool(), true);
        QCOMPARE(wheel[0][2].toInt(), int(WHEEL_VERTICAL_DIRECTION));
        QCOMPARE(wheel[0][3].toInt(), -6);
        QCOMPARE(w->lastMousePosition(), QPoint(3, 4));
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << 0 << "";
        QTest::newRow("failure") << 1 << "UiohookWorker: An unknown hook error occurred";
        QTest::newRow("memory") << 2 << "UiohookWorker: Failed to allocate memory";
        QTest::newRow("display") << 32 << "UiohookWorker: Failed to open X11 display";
        QTest::newRow("record") << 33 << "UiohookWorker: Unable to locate XRecord extension";
        QTest::newRow("enable") << 36 << "UiohookWorker: Failed to enable XRecord context";
        QTest::newRow("windows") << 48
                                 << "UiohookWorker: Failed to register low level windows hook";
        QTest::newRow("observer") << 68
                                  << "UiohookWorker: Failed to create apple run loop observer";
        QTest::newRow("get context") << 37 << "UiohookWorker: An unknown hook error occurred";
    }

    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(UiohookWorker::statusText(status), text);
    }

    void libraryLog()
    {
        QVERIFY(!UiohookWorker::hookLoggerProc(LOG_LEVEL_DEBUG, "quiet %d", 1));
        QVERIFY(!UiohookWorker::hookLoggerProc(LOG_LEVEL_INFO, "quiet %d", 2));
        QVERIFY(messages.isEmpty());
        QVERIFY(UiohookWorker::hookLoggerProc(LOG_LEVEL_WARN, "loud %d %s", 3, "x"));
        QCOMPARE(messages, QStringList{QStringLiteral("3 loud 3 x")});
        const QByteArray longText(3000, 'y');
        QVERIFY(UiohookWorker::hookLoggerProc(LOG_LEVEL_ERROR, "%s", longText.constData()));
        QCOMPARE(messages.last(), QStringLiteral("4 ") + QString(1000, QLatin1Char('y')));
    }
};

TAVO_TEST_MAIN(TestUiohookWorker)
#include "tst_uiohookworker.moc"
