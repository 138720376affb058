#pragma once

#include <QKeySequence>
#include <QObject>

class ClickableLabel;
class QWidget;
class ToolTipWidget;

// The send button's card with the two send keys in place of its tool tip. Install it as
// the button's event filter.
class SendButtonToolTip : public QObject
{
    Q_OBJECT
public:
    SendButtonToolTip(QWidget *page, QWidget *button, QObject *owner = nullptr);
    ~SendButtonToolTip() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    ToolTipWidget *card() const { return m_card; }
    ClickableLabel *enterChoice() const { return m_enter; }
    ClickableLabel *ctrlEnterChoice() const { return m_ctrlEnter; }
    QKeySequence keySequence() const { return m_keySequence; }

    static QColor accentColor();

private slots:
    void onSendByEnterClicked();
    void onSendByCtrlEnterClicked();
    void updateActiveSelection();

private:
    void choose(const QKeySequence &sequence);

    QWidget *m_page;
    QWidget *m_button;
    ToolTipWidget *m_card;
    ClickableLabel *m_enter;
    ClickableLabel *m_ctrlEnter;
    QKeySequence m_keySequence;
};
