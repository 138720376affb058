#pragma once

#include <QKeySequence>
#include <QLineEdit>

// The field in which the user sets a hotkey: click in, press the combination, done.
// The combination comes from the global input hook's key texts, not from this
// window's key events; only Escape is read from the field's own events.
class KeySequenceEditFocused : public QLineEdit
{
    Q_OBJECT

public:
    explicit KeySequenceEditFocused(QWidget *parent = nullptr);

    // An empty sequence changes nothing.
    void setKeySequence(const QKeySequence &sequence);
    QKeySequence keySequence() const { return m_keySequence; }
    bool isEditing() const { return m_editing; }

    static QString placeholder();

signals:
    void focusIn();
    void focusOut();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onHookKey(const QString &text);
    void onTextChanged(const QString &text);
    void showPlaceholder();
    void applyValueStyle();
    void centre();

    bool m_editing = false;
    QKeySequence m_keySequence;
    QKeySequence m_savedKeySequence;
};
