#pragma once

#include <QFrame>
#include <QString>

class CommentEditorGraphics;
class ViewerTextEdit;

// The framed preview of an attached picture or video in an editor: the preview above
// its caption editor, outlined while hovered (yellow) or while the caption is edited
// (blue). The preview's caption button opens the caption editor.
class InteractiveViewer : public QFrame
{
    Q_OBJECT
public:
    static const QColor hoverOutline;
    static const QColor editingOutline;

    explicit InteractiveViewer(QWidget *parent = nullptr);
    ~InteractiveViewer() override;

    CommentEditorGraphics *graphics() const { return m_graphics; }
    ViewerTextEdit *captionEditor() const { return m_captionEditor; }
    QString captionText() const;
    // A non-empty text is put into the caption editor when it first shows.
    void setCaptionText(const QString &text);
    bool isHovered() const { return m_hovered; }
    bool isEditing() const { return m_editing; }

signals:
    void textChanged(const QString &text);
    void lostFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void toggleCaption();
    void installFilters();

    CommentEditorGraphics *m_graphics;
    bool m_hovered = false;
    bool m_editing = false;
    ViewerTextEdit *m_captionEditor;
};
