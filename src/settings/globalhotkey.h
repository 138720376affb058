#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

// A system-wide hotkey. Nothing is grabbed from the display server: every key press
// reaches the program through the input hook, and the hotkey compares the hook's key
// text with its own shortcut. The process-wide registry keeps a sequence with at most
// one registered hotkey. All calls belong to the GUI thread.
class GlobalHotKey : public QObject
{
    Q_OBJECT

public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    // The registry never keeps a pointer to a deleted hotkey.
    ~GlobalHotKey() override;

    QString shortcut() const { return m_shortcut; }
    bool isRegistered() const { return m_registered; }

    // Replaces the shortcut and registers it; a failure leaves the hotkey as it was.
    bool setShortcut(const QString &text);
    // Claims (on) or releases (off) the shortcut in the registry. Refuses an empty
    // shortcut, one with a non-ASCII character and one held by another hotkey.
    bool setRegistered(bool on);

    // Gives the held sequence back without parsing text, so it is safe late at exit.
    void releaseRegistration();

    static QList<QKeySequence> registeredShortcuts();
    // Whether an input hook key text is exactly the sequence of a registered hotkey.
    static bool isRegisteredText(const QString &text);
    // A single key that types or edits text (a printable key, Space, Return, Enter, Tab,
    // Backspace, Delete, Insert, the arrows, Home, End, Page Up/Down, Escape), alone or
    // with Shift. As a hotkey it would fire on every such key typed anywhere.
    static bool isTypingKey(const QKeySequence &sequence);
    // The sequence of an input hook key text. The hook names a few keys otherwise than Qt
    // (PRTSCR, PAGEUP, MEDIA_PLAY, ...): those are read as Qt's keys.
    static QKeySequence sequenceOfHookText(const QString &text);

signals:
    void activated();

private:
    void onKeyPressed(const QString &text);

    QString m_shortcut;
    bool m_registered = false;
    QKeySequence m_claimed;
};
