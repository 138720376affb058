#pragma once

#include "editors/baseeditor.h"

#include <QPointer>

class BaseAPI;
class PropertyLabel;

// The composer under a ticket's comments: writes a comment or a reply and sends it,
// with the ticket's property row beneath the input. Its height follows the text.
class CommentEditor : public BaseEditor
{
    Q_OBJECT
public:
    explicit CommentEditor(QWidget *parent = nullptr);
    ~CommentEditor() override;

    int textAreaHeight() const override;
    int baseTextHeight() const { return m_baseTextHeight; }
    int minimumComposerHeight() const;
    QWidget *propertyControlsRow() const { return m_propertyRow; }
    QFrame *replyFrame() const { return m_replyFrame; }
    // A comment or reply request that has not been answered yet.
    bool isSending() const { return !m_pending.isNull(); }

public slots:
    void onSend();

signals:
    void backTabPressed();

private:
    void adjustHeight(int textHeight);
    void onReplyModeChanged(bool isRep);
    int extraHeight() const;
    void sendingEnded(bool success, int commentId, int ticketId, int draft);

    QWidget *m_propertyRow;
    PropertyLabel *m_assigneeLabel;
    PropertyLabel *m_statusLabel;
    PropertyLabel *m_dueDateLabel;
    PropertyLabel *m_changeLockLabel;
    PropertyLabel *m_watchersLabel;
    int m_baseTextHeight = 0;
    QPointer<BaseAPI> m_pending;
};
