#include "settings/globalhotkey.h"

#include "settings/hotkeypressfilter.h"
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

bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Hook key names that Qt does not read, with Qt's portable name of the same key.
const struct
{
    const char *hookName;
    const char *qtName;
} hookKeyNames[] = {{"PRTSCR", "Print"},
                    {"PAGEUP", "PgUp"},
                    {"PAGEDOWN", "PgDown"},
                    {"MEDIA_PREVIOUS", "Media Previous"},
                    {"MEDIA_NEXT", "Media Next"},
                    {"MEDIA_PLAY", "Media Play"},
                    {"MEDIA_STOP", "Media Stop"},
                    {"MEDIA_EJECT", "Eject"},
                    {"MEDIA_SELECT", "Launch Media"},
                    {"VOLUME_MUTE", "Volume Mute"},
                    {"VOLUME_DOWN", "Volume Down"},
                    {"VOLUME_UP", "Volume Up"}};

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
    connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed, this,
            &GlobalHotKey::onKeyPressed);
    HotkeyPressFilter::install();
}

GlobalHotKey::~GlobalHotKey()
{
    releaseRegistration();
}

QList<QKeySequence> GlobalHotKey::registeredShortcuts()
{
    return HotkeyRegistry::registeredShortcuts();
}

bool GlobalHotKey::isRegisteredText(const QString &text)
{
    const QList<QKeySequence> registered = HotkeyRegistry::registeredShortcuts();
    if (registered.isEmpty() || text.isEmpty())
        return false;
    const QKeySequence pressed = sequenceOfHookText(text);
    for (const QKeySequence &sequence : registered) {
        if (sequence.matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

bool GlobalHotKey::isTypingKey(const QKeySequence &sequence)
{
    if (sequence.count() != 1)
        return false;
    const int combined = sequence[0];
    const int modifiers = combined & int(Qt::KeyboardModifierMask) & ~int(Qt::KeypadModifier);
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    if ((modifiers & ~int(Qt::ShiftModifier)) != 0 || key <= 0)
        return false;
    // Qt's codes of keys that type nothing start at 0x01000000.
    return key < 0x01000000 || isEditingKey(key);
}

QKeySequence GlobalHotKey::sequenceOfHookText(const QString &text)
{
    for (const auto &name : hookKeyNames) {
        const QLatin1String hookName(name.hookName);
        const int at = text.size() - hookName.size();
        if (at >= 0 && text.endsWith(hookName, Qt::CaseInsensitive) &&
            (at == 0 || text.at(at - 1) == QLatin1Char('+')))
            return QKeySequence::fromString(text.left(at) + QLatin1String(name.qtName),
                                            QKeySequence::NativeText);
    }
    return QKeySequence::fromString(text, QKeySequence::NativeText);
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
    const QKeySequence pressed = sequenceOfHookText(text);
    const QKeySequence own = QKeySequence::fromString(m_shortcut, QKeySequence::NativeText);
    if (pressed.matches(own) != QKeySequence::ExactMatch)
        return;
    qInfo() << "global hotkey:" << m_shortcut;
    emit activated();
}
