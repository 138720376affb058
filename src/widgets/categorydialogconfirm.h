#pragma once

#include <QString>
#include <QWidget>

class ClickableLabel;
class QFrame;
class QLabel;

// A yes-or-no question as an overlay over its parent: the parent dimmed, a white card in
// its centre with the text, "NO" and "YES". A press outside the card or Escape closes it;
// it deletes itself when closed. "YES" emits accepted() and leaves the overlay to its
// owner; "NO" deletes it without a signal.
class CategoryDialogConfirm : public QWidget
{
    Q_OBJECT
public:
    // An empty text asks "Delete a tag?" for a count of 1, else "Delete <count> tags?".
    CategoryDialogConfirm(int count, QWidget *parent, const QString &text = QString());

    QFrame *frame() const { return m_frame; }
    QLabel *messageLabel() const { return m_message; }
    ClickableLabel *yesButton() const { return m_yes; }
    ClickableLabel *noButton() const { return m_no; }

signals:
    void accepted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *m_frame;
    QLabel *m_message;
    ClickableLabel *m_no;
    ClickableLabel *m_yes;
};
