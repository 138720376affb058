#include "settings/globalhotkey.h"

#include "settings/hotkeyregistry.h"
#include "tracking/keymouseeventstracker.h"

#include <QDebug>

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
    connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed, this,
            &GlobalHotKey::onKeyPressed);
}

GlobalHotKey::~GlobalHotKey()
{
    releaseRegistration();
}

QList<QKeySequence> GlobalHotKey::registeredShortcuts()
{
    return HotkeyRegistry::registeredShortcuts();
}

bool GlobalHotKey::isTypingKey(const QKeySequence &sequence)
{
    if (sequence.count() != 1)
        return false;
    const int combined = sequence[0];
    const int modifiers = combined & int(Qt::KeyboardModifierMask) & ~int(Qt::KeypadModifier);
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    // Qt's codes of keys that type nothing start at 0x01000000.
    return (modifiers & ~int(Qt::ShiftModifier)) == 0 && key > 0 && key < 0x01000000;
}

bool GlobalHotKey::setRegistered(bool on)
{
    if (m_shortcut.isEmpty() || !isAscii(m_shortcut))
        return false;
    const QKeySequence sequence = QKeySequence::fromString(m_shortcut, QKeySequence::NativeText);
    GlobalHotKey *holder = HotkeyRegistry::holder(sequence);
    if (holder && holder != this)
        return false;
    if (on) {
        HotkeyRegistry::claim(sequence, this);
        m_claimed = sequence;
    } else {
        HotkeyRegistry::release(sequence);
        m_claimed = QKeySequence();
    }
    m_registered = on;
    return true;
}

void GlobalHotKey::releaseRegistration()
{
    if (!m_registered)
        return;
    if (HotkeyRegistry::holder(m_claimed) == this)
        HotkeyRegistry::release(m_claimed);
    m_claimed = QKeySequence();
    m_registered = false;
}

bool GlobalHotKey::setShortcut(const QString &text)
{
    const QString oldShortcut = m_shortcut;
    const bool wasRegistered = m_registered;
    if (wasRegistered)
        setRegistered(false);
    m_shortcut = text;
    const bool ok = setRegistered(true);
    if (!ok) {
        m_shortcut = oldShortcut;
        if (wasRegistered)
            setRegistered(true);
    }
    return ok;
}

void GlobalHotKey::onKeyPressed(const QString &text)
{
    if (!m_registered)
        return;
    const QKeySequence pressed = QKeySequence::fromString(text, QKeySequence::NativeText);
    const QKeySequence own = QKeySequence::fromString(m_shortcut, QKeySequence::NativeText);
    if (pressed.matches(own) != QKeySequence::ExactMatch)
        return;
    qInfo() << "global hotkey:" << m_shortcut;
    emit activated();
}
