#include "widgets/keysequenceeditfocused.h"

#include "app/globals.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

#include <cmath>

namespace {

const char *const waitingStyle = "color: gray; background: white;";
const char *const valueStyle = "color: black; background: white;";

// No key, or a modifier's own key: a held modifier alone ("SHIFT") reads as an
// unknown key.
bool isModifierKey(int key)
{
    switch (key) {
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

QString KeySequenceEditFocused::placeholder()
{
    return QStringLiteral("[ Key or esc to cancel ]");
}

KeySequenceEditFocused::KeySequenceEditFocused(QWidget *parent) : QLineEdit(parent)
{
    setCursor(Qt::IBeamCursor);
    // The text can never be selected.
    connect(this, &QLineEdit::selectionChanged, this, [this] { setSelection(0, 0); });
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    const int textWidth = fontMetrics().horizontalAdvance(placeholder());
    setMinimumWidth(int(std::floor(textWidth * 1.25 + 0.5)));
    setMinimumHeight(int(Globals::instance()->settings()->scaleFactor() / 100.0 * 32));
    connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed, this,
            &KeySequenceEditFocused::onHookKey);
    connect(this, &QLineEdit::textChanged, this, &KeySequenceEditFocused::onTextChanged);
}

void KeySequenceEditFocused::setKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return;
    m_keySequence = sequence;
    applyValueStyle();
    setText(sequence.toString(QKeySequence::PortableText));
}

void KeySequenceEditFocused::showPlaceholder()
{
    setText(placeholder());
    setStyleSheet(QLatin1String(waitingStyle));
    centre();
}

void KeySequenceEditFocused::applyValueStyle()
{
    setStyleSheet(QLatin1String(valueStyle));
}

void KeySequenceEditFocused::centre()
{
    setAlignment(Qt::AlignCenter);
}

void KeySequenceEditFocused::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    setText(placeholder());
    setStyleSheet(QLatin1String(waitingStyle));
    setReadOnly(true);
    m_editing = true;
    m_savedKeySequence = m_keySequence;
    centre();
    emit focusIn();
}

void KeySequenceEditFocused::onHookKey(const QString &text)
{
    if (!m_editing)
        return;
    // Escape arrives through the field's own key events.
    if (text.contains(QLatin1String("esc"), Qt::CaseInsensitive))
        return;
    const QKeySequence sequence = GlobalHotKey::sequenceOfHookText(text);
    // Modifiers alone are no hotkey yet, and keys that type or edit text would fire
    // while the user types anywhere.
    if (sequence.isEmpty() || isModifierKey(sequence[0] & ~int(Qt::KeyboardModifierMask)) ||
        GlobalHotKey::isTypingKey(sequence))
        return;
    applyValueStyle();
    setKeySequence(sequence);
    centre();
}

void KeySequenceEditFocused::onTextChanged(const QString &text)
{
    // A captured combination ends the editing at once when the field held a value.
    if (text != placeholder() && !text.isEmpty() && !m_savedKeySequence.isEmpty() && m_editing)
        clearFocus();
}

void KeySequenceEditFocused::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        // Typing never edits the text; the key travels on to the parent.
        event->ignore();
        return;
    }
    if (!text().contains(placeholder())) {
        showPlaceholder();
    } else {
        setKeySequence(m_savedKeySequence);
        centre();
        clearFocus();
    }
    event->accept();
}

void KeySequenceEditFocused::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (text().contains(placeholder())) {
        applyValueStyle();
        setKeySequence(m_savedKeySequence);
        centre();
    }
    setReadOnly(false);
    m_editing = false;
    emit focusOut();
}
