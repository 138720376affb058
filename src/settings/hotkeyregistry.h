#pragma once

#include <QKeySequence>
#include <QList>

class GlobalHotKey;

// The process-wide record of which key sequence belongs to which registered global
// hotkey: at most one hotkey per sequence. Changes come from the GUI thread; the input
// hook reads registeredShortcuts() from its own thread for every key press.
class HotkeyRegistry
{
public:
    // A copy of the claimed sequences in key order, safe to walk while the map changes.
    static QList<QKeySequence> registeredShortcuts();
    // The hotkey that holds the sequence, or null.
    static GlobalHotKey *holder(const QKeySequence &sequence);
    static void claim(const QKeySequence &sequence, GlobalHotKey *hotkey);
    // Releasing a sequence nobody holds changes nothing.
    static void release(const QKeySequence &sequence);
};
