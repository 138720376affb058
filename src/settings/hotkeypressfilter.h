#pragma once

#include <QObject>

class QKeyEvent;

// Keeps the key presses of registered global hotkeys out of the program's own windows.
// The input hook observes keys without taking them, so a hotkey's press also reaches the
// focused window, where it could mean something else (the comments page's Alt+digit
// priority keys, a shortcut). The press is compared with the registry as the window got
// it from the X server, so the outcome does not depend on whether the hook's record or
// the window's event comes first. Only presses that came from the X server count: a
// synthetic key event never reached the hook and fired nothing.
class HotkeyPressFilter : public QObject
{
    Q_OBJECT

public:
    // Installs one filter on the application object, if there is one.
    static void install();
    // A press (or shortcut override) from the X server that is a registered hotkey.
    static bool isHotkeyPress(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
