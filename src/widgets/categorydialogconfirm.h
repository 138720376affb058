#pragma once

#include "widgets/cardoverlay.h"

#include <QString>

class ClickableLabel;
class QFrame;
class QLabel;

// A yes-or-no question as an overlay over its parent: the parent dimmed, a white card in
// its centre with the text, "NO" and "YES". A press outside the card or Escape closes it;
// it deletes itself when closed. "YES" emits accepted() and leaves the overlay to its
// owner; "NO" deletes it without a signal.
class CategoryDialogConfirm : public CardOverlay
{
    Q_OBJECT
public:
    // An empty text asks "Delete a tag?" for a count of 1, else "Delete <count> tags?".
    CategoryDialogConfirm(int count, QWidget *parent, const QString &text = QString());

    QLabel *messageLabel() const { return m_message; }
    ClickableLabel *yesButton() const { return m_yes; }
    ClickableLabel *noButton() const { return m_no; }

signals:
    void accepted();

private:
    QLabel *m_message;
    ClickableLabel *m_no;
    ClickableLabel *m_yes;
};
