#include "app/globals.h"
#include "processrunner.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"
#include "widgets/keysequenceeditfocused.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The hotkey field with the real input hook: clicks and key presses made by xdotool.
namespace {

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

void clickOn(QWidget *widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QLatin1String(text), QKeySequence::PortableText);
}

const QString placeholder = QStringLiteral("[ Key or esc to cancel ]");

} // namespace

class TestKeySequenceEditFocused : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsHome> m_home;
    std::unique_ptr<QWidget> m_window;
    KeySequenceEditFocused *m_field = nullptr;
    KeySequenceEditFocused *m_emptyField = nullptr;
    QLineEdit *m_other = nullptr;

    void clickInto(KeySequenceEditFocused *field)
    {
        clickOn(field);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), placeholder);
        QVERIFY(field->isReadOnly());
        QVERIFY(field->isEditing());
        QVERIFY(field->styleSheet().contains("color: gray"));
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<SettingsHome>();
        QSignalSpy hookStarted(UiohookWorker::instance(), &UiohookWorker::started);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        // Emitted on the hook's own thread, maybe before a wait would begin.
        QTRY_VERIFY_WITH_TIMEOUT(hookStarted.count() > 0, scaledMs(5000));
        // The hotkeys of the settings stay out of the way, as the settings window does it.
        Globals::instance()->settings();

        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_field = new KeySequenceEditFocused(m_window.get());
        m_emptyField = new KeySequenceEditFocused(m_window.get());
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_field);
        layout->addWidget(m_emptyField);
        layout->addWidget(m_other);
        m_window->move(100, 100);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void init()
    {
        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        m_field->setKeySequence(seq("Ctrl+Alt+W"));
    }

    void cleanupTestCase()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        m_window.reset();
        Globals::instance()->shutdown();
    }

    void sizes()
    {
        QCOMPARE(m_field->minimumHeight(), 32);
        const int width = m_field->fontMetrics().horizontalAdvance(placeholder);
        QCOMPARE(m_field->minimumWidth(), int(width * 1.25 + 0.5));
        QCOMPARE(m_field->cursor().shape(), Qt::IBeamCursor);
    }

    void capturedCombinationEndsEditing()
    {
        QSignalSpy focusIn(m_field, &KeySequenceEditFocused::focusIn);
        QSignalSpy finished(m_field, &QLineEdit::editingFinished);
        clickInto(m_field);
        QCOMPARE(focusIn.count(), 1);
        xdotool({"key", "ctrl+alt+q"});
        QTRY_VERIFY(!m_field->hasFocus());
        QCOMPARE(m_field->text(), QString("Ctrl+Alt+Q"));
        QCOMPARE(m_field->keySequence(), seq("Ctrl+Alt+Q"));
        QVERIFY(m_field->styleSheet().contains("color: black"));
        QVERIFY(!m_field->isReadOnly());
        QVERIFY(!m_field->isEditing());
        QCOMPARE(finished.count(), 1);
    }

    void escapeRestores()
    {
        clickInto(m_field);
        xdotool({"key", "Escape"});
        QTRY_VERIFY(!m_field->hasFocus());
        QCOMPARE(m_field->text(), QString("Ctrl+Alt+W"));
        QCOMPARE(m_field->keySequence(), seq("Ctrl+Alt+W"));
        QVERIFY(m_field->styleSheet().contains("color: black"));
    }

    void clickElsewhereRestores()
    {
        QSignalSpy focusOut(m_field, &KeySequenceEditFocused::focusOut);
        clickInto(m_field);
        clickOn(m_other);
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(m_field->text(), QString("Ctrl+Alt+W"));
        QCOMPARE(m_field->keySequence(), seq("Ctrl+Alt+W"));
        QVERIFY(!m_field->isReadOnly());
        QCOMPARE(focusOut.count(), 1);
    }

    void lettersAndEscapeTextsChangeNothing()
    {
        clickInto(m_field);
        // Typed into the field itself: no text editing.
        QTest::keyClicks(m_field, "abc");
        QCOMPARE(m_field->text(), placeholder);
        // Hook texts naming Escape never become a value.
        for (const char *text : {"ESC", "CTRL+ESC", "esc"})
            emit KeyMouseEventsTracker::instance()->keyPressed(QLatin1String(text));
        QCOMPARE(m_field->text(), placeholder);
        QVERIFY(m_field->hasFocus());
        clickOn(m_other);
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(m_field->keySequence(), seq("Ctrl+Alt+W"));
        // Not editing: the hook's keys leave the field alone.
        emit KeyMouseEventsTracker::instance()->keyPressed(QStringLiteral("CTRL+ALT+E"));
        QCOMPARE(m_field->text(), QString("Ctrl+Alt+W"));
    }

    // Keys of the real keyboard through the hook: a key that types or edits text, alone
    // or with Shift, never becomes the hotkey; a combination, a function key, Print or a
    // media key does.
    void typingKeysAreNoHotkey_data()
    {
        QTest::addColumn<QString>("keys");     // as xdotool names them
        QTest::addColumn<QString>("hookText"); // the hook's last press
        QTest::addColumn<QString>("captured"); // empty: nothing captured
        const QList<QStringList> rows = {
            {"letter", "a", "A", ""},
            {"digit", "7", "7", ""},
            {"space", "space", "SPACE", ""},
            {"punctuation", "period", ".", ""},
            {"shifted letter", "shift+a", "SHIFT+A", ""},
            {"return", "Return", "ENTER", ""},
            {"shifted return", "shift+Return", "SHIFT+ENTER", ""},
            {"tab", "Tab", "TAB", ""},
            {"backspace", "BackSpace", "BACKSPACE", ""},
            {"delete", "Delete", "DEL", ""},
            {"insert", "Insert", "INS", ""},
            {"left", "Left", "LEFT", ""},
            {"shifted down", "shift+Down", "SHIFT+DOWN", ""},
            {"home", "Home", "HOME", ""},
            {"end", "End", "END", ""},
            {"page up", "Prior", "PAGEUP", ""},
            {"page down", "Next", "PAGEDOWN", ""},
            {"ctrl letter", "ctrl+a", "CTRL+A", "Ctrl+A"},
            {"alt digit", "alt+7", "ALT+7", "Alt+7"},
            {"ctrl return", "ctrl+Return", "CTRL+ENTER", "Ctrl+Enter"},
            {"alt space", "alt+space", "ALT+SPACE", "Alt+Space"},
            {"ctrl delete", "ctrl+Delete", "CTRL+DEL", "Ctrl+Del"},
            {"alt left", "alt+Left", "ALT+LEFT", "Alt+Left"},
            {"ctrl page down", "ctrl+Next", "CTRL+PAGEDOWN", "Ctrl+PgDown"},
            {"function key", "F5", "F5", "F5"},
            {"shifted function key", "shift+F5", "SHIFT+F5", "Shift+F5"},
            {"print", "Print", "PRTSCR", "Print"},
            {"media key", "XF86AudioPlay", "MEDIA_PLAY", "Media Play"},
        };
        for (const QStringList &row : rows)
            QTest::newRow(qPrintable(row[0])) << row[1] << row[2] << row[3];
    }

    void typingKeysAreNoHotkey()
    {
        QFETCH(QString, keys);
        QFETCH(QString, hookText);
        QFETCH(QString, captured);
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        clickInto(m_field);
        xdotool({"key", keys});
        QTRY_VERIFY2(!pressed.isEmpty() && pressed.last().at(0).toString() == hookText,
                     qPrintable(pressed.isEmpty() ? QString() : pressed.last().at(0).toString()));
        if (captured.isEmpty()) {
            // Late events of the press have their chance to change something.
            QTest::qWait(100);
            QCOMPARE(m_field->keySequence(), seq("Ctrl+Alt+W"));
            QVERIFY(m_emptyField->keySequence().isEmpty());
            if (m_field->hasFocus()) {
                QCOMPARE(m_field->text(), placeholder);
                QVERIFY(m_field->isEditing());
            } else {
                // Tab leaves the field as a click elsewhere does: the old value is back.
                QCOMPARE(keys, QString("Tab"));
                QCOMPARE(m_field->text(), QString("Ctrl+Alt+W"));
            }
        } else {
            QTRY_VERIFY(!m_field->hasFocus());
            QCOMPARE(m_field->text(), captured);
            QCOMPARE(m_field->keySequence(), seq(qPrintable(captured)));
        }
    }

    // Without an old value a capture keeps the focus; Escape brings the placeholder
    // back, and leaving keeps it in the value style.
    void emptyFieldKeepsWaiting()
    {
        clickInto(m_emptyField);
        xdotool({"key", "ctrl+alt+q"});
        QTRY_COMPARE(m_emptyField->text(), QString("Ctrl+Alt+Q"));
        QVERIFY(m_emptyField->hasFocus());
        xdotool({"key", "Escape"});
        QTRY_COMPARE(m_emptyField->text(), placeholder);
        QVERIFY(m_emptyField->hasFocus());
        QVERIFY(m_emptyField->styleSheet().contains("color: gray"));
        clickOn(m_other);
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(m_emptyField->text(), placeholder);
        QVERIFY(m_emptyField->styleSheet().contains("color: black"));
    }
};

TAVO_TEST_MAIN(TestKeySequenceEditFocused)
#include "tst_keysequenceeditfocused.moc"
