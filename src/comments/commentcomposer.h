#pragma once

#include <QObject>
#include <QString>

// What the comment list reads of the composer that stands among its rows. The editor
// frame implements it; the list finds it through Globals::commentEditor.
class CommentComposer
{
public:
    virtual ~CommentComposer() = default;

    virtual bool isReplyMode() const = 0;
    virtual bool typingRowVisible() const = 0;
    virtual int anchorRow() const = 0;
    virtual void setAnchorRow(int row) = 0;
    virtual QString typingText() const = 0;
    virtual int textAreaHeight() const = 0;

    // The registered composer, or null when none is registered or it is not one.
    static CommentComposer *current();
};

#define CommentComposer_iid "tavo.CommentComposer"
Q_DECLARE_INTERFACE(CommentComposer, CommentComposer_iid)
