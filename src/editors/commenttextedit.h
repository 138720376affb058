#pragma once

#include "comments/attachmentinfo.h"

#include <QColor>
#include <QKeySequence>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextEdit>

class AttachDocumentObject;
class AttachDocumentObjectLine;
class AttachWidget;
class CommentCreateAttachmentAPI;
class QScreen;
class QTextCharFormat;
class QTextCursor;
class QWindow;

// The text input of the comment composer and the new-ticket form. It grows with its
// text between two heights, sends on the configured key, shows a hint while empty, and
// turns pasted or dropped pictures and videos into inline objects that upload at once.
// toCommentHtml gives the comment body the editors send.
class CommentTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int noHeightBound = 16777215;

    explicit CommentTextEdit(QWidget *parent = nullptr);
    ~CommentTextEdit() override;

    void setMaximumTextHeight(int height);
    void setMinimumTextHeight(int height);
    int maximumTextHeight() const { return m_maxHeight; }
    int minimumTextHeight() const { return m_minHeight; }
    void setHint(const QString &text, int fontStyle, const QColor &color);
    QString hint() const { return m_hint; }
    void setSendKey(const QKeySequence &key) { m_sendKey = key; }
    QKeySequence sendKey() const { return m_sendKey; }

    // The comment body: every line and every finished picture or video as a top-level
    // div. The input itself is left as it is.
    QString toCommentHtml() const;
    static QString plainTextToDivs(const QString &line);

    // Paste, drop, and the files the editor frame hands over.
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

    // The inline attachments by key, and the key the next one gets minus one.
    const QMap<int, AttachmentInfo> &attachments() const { return m_attachments; }
    int attachmentCounter() const { return m_attachmentCounter; }
    AttachWidget *chip(int key) const;
    AttachDocumentObject *attachObject() const { return m_attachObject; }
    // Inline uploads started and not yet ended.
    int runningUploads() const { return m_running.size(); }

public slots:
    void clearAll();

signals:
    void editFinished();
    void heightChanged(int height);
    void backTabPressed();
    // A dropped or pasted local file that is neither a picture nor a video: the editor
    // frame attaches it as a chip.
    void videoDropped(const QString &filePath);
    // Each inline upload starts once and ends once (result, error, cancel or removal),
    // so the editor can hold Send while any runs.
    void uploadStarted();
    void uploadEnded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Nothing is loaded for the input: no local file, no download.
    QVariant loadResource(int type, const QUrl &name) override;

private slots:
    void adjustSize();
    void watchWindowScreen(QWindow *window);
    void logScreenChange(QScreen *screen);

private:
    struct Upload
    {
        QPointer<AttachWidget> chip;
        QPointer<CommentCreateAttachmentAPI> request;
        const char *handlerName;
        bool cleanedUp = false;
    };

    bool handleSendKeys(QKeyEvent *event);
    bool handleObjectKeys(QKeyEvent *event);
    // Removes the attachment object at the position, with its line when the object
    // stands alone there; false when no attachment object is at the position.
    bool removeObjectAt(QTextCursor *cursor, int position, bool *wholeLine = nullptr);
    QTextCharFormat plainFormatAt(const QTextCursor &cursor) const;
    void insertTextAtCursor(const QString &text);
    void onContentsChange(int position, int charsRemoved, int charsAdded);

    void insertUrls(const QList<QUrl> &urls);
    void insertInlineAttachment(const QString &name, const QString &path, const QByteArray &png);
    void connectChip(int key, AttachWidget *chip);
    void onChipHided(AttachWidget *chip, const QString &text);
    void onChipCancelled(int key);
    void onChipResized(AttachWidget *chip);
    void onChipDestroyed(int key);
    void onUploadFinished(int key);
    void onUploadError(int key);
    void cleanUp(int key);
    void endUpload(int key);
    void releaseRequest(int key);

    int m_maxHeight = noHeightBound;
    int m_minHeight = noHeightBound;
    QMap<int, AttachmentInfo> m_attachments;
    int m_attachmentCounter = 0;
    QKeySequence m_sendKey{QStringLiteral("Ctrl+Enter")};
    QString m_hint;
    QColor m_hintColor;
    int m_hintStyle = 0;
    AttachDocumentObject *m_attachObject;
    AttachDocumentObjectLine *m_lineObject;
    QMap<int, Upload> m_uploads;
    QSet<int> m_running;
};
