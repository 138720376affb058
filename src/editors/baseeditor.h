#pragma once

#include "comments/attachmentinfo.h"
#include "comments/commentcomposer.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QKeySequence>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

class ClickableLabel;
class CommentCreateAttachmentAPI;
class CommentTextEdit;
class DelayedPixmap;
class ElidedLabel;
class FontelloButton;
class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RecordAudioBase;
class SyncButton;

// What the comment composer and the new-ticket form share: the rich input and its send
// key, attachment chips with their uploads, voice messages, the typing notice both
// ways, the reply state and short status messages. Subclasses lay the widgets out.
class BaseEditor : public QFrame, public CommentComposer
{
    Q_OBJECT
    Q_INTERFACES(CommentComposer)
public:
    static constexpr int typingIntervalMs = 2000;
    // How long the status line says why a voice message has nothing to attach.
    static constexpr int voiceNoticeMs = 4000;

    explicit BaseEditor(QWidget *parent = nullptr);
    ~BaseEditor() override;

    void setTicketId(int id);
    int ticketId() const { return m_ticketId; }
    void attachFiles(const QStringList &files, bool removeAfterUpload);
    void attachmentUploadingStarted();
    void attachmentUploadingFinished();

    bool isReplyMode() const override { return m_replyMode; }
    int anchorRow() const override { return m_anchorRow; }
    void setAnchorRow(int row) override { m_anchorRow = row; }
    bool typingRowVisible() const override { return m_typingRowVisible; }
    void setTypingRowVisible(bool visible) { m_typingRowVisible = visible; }
    QString typingText() const override { return m_typingText; }
    int textAreaHeight() const override { return height(); }
    QPushButton *sendButton() const { return m_sendButton; }
    CommentTextEdit *textEdit() const { return m_textEdit; }
    ClickableLabel *micLabel() const { return m_micLabel; }
    RecordAudioBase *recorder() const { return m_recorder; }
    const QMap<int, AttachmentInfo> &attachments() const { return m_attachments; }
    int uploadsRunning() const { return m_uploadsRunning; }
    int replyCommentId() const { return m_replyCommentId; }
    int replyTicketId() const { return m_replyTicketId; }
    QString replySectionUid() const { return m_replySectionUid; }
    QLabel *replyAuthorLabel() const { return m_replyAuthorLabel; }
    ElidedLabel *replyTextLabel() const { return m_replyTextLabel; }
    QLabel *replyPictureLabel() const { return m_replyPictureLabel; }
    QWidget *attachmentsArea() const { return m_attachmentsArea; }
    bool refreshPending() const { return m_refreshPending; }
    void setRefreshPending(bool pending) { m_refreshPending = pending; }

    // The attachment blocks in attaching order; false while any upload is unfinished.
    bool attachmentHtml(QString *html) const;
    void showServerError(const QString &message);

    // Clocks the tests drive: the typing clock's elapsed milliseconds and the one-shot
    // timer that clears the typing notice.
    using ElapsedClock = std::function<qint64()>;
    void setTypingClock(ElapsedClock clock, std::function<void()> restart);
    void expireTypingText();

public slots:
    void clear();
    void clearId();
    void setSendActionKeySequence(const QKeySequence &sendActionKeySequence);
    void replyComment(int ticketId = -1, int commentId = -1, const QString &dataUid = QString(),
                      const QString &originalCommentAuthor = QString(),
                      const QString &originalText = QString(),
                      const DelayedPixmap *commentFileThumbnail = nullptr);
    void onAttach();
    void micStart();
    void micStop();
    void micCancel();
    void micAudioConvertFinished(const QString &filename);
    void updateControlsState();
    void onUserTyping(qint64 ticketId, const QString &name);
    void sendUserTyping();
    void updateRecordingIndicator();
    void setMicLabel();
    void showStatus(const QString &status, int timeout);
    void clearStatus();
    void clearReplyComment();

signals:
    void resized(const QRect &geometry);
    void statusShowed(const QString &status);
    void resizedwindow();
    void statusCleared();
    void heightTextChanged();
    void replyModeFinished();
    void replyMode(bool isRep);
    void ticketChanged(int ticketId);
    void userTyped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void updateAttachmentsArea();
    void insertLine();
    void setHeightChangePending(bool pending) { m_heightChangePending = pending; }
    // Removes every chip and record, and empties the input.
    void discardDraft();
    // A box for the input that gives it the focus on a left press anywhere beside it.
    QWidget *inputWrapper();
    // The attach and microphone buttons, the send button (its text given; its click is
    // the caller's) and the spinner that turns while a request runs or the socket is down.
    void setUpControls(const QString &sendText);

    int m_ticketId = -1;
    CommentTextEdit *m_textEdit;
    QWidget *m_controlsRow;
    FontelloButton *m_attachButton;
    QPushButton *m_sendButton;
    ClickableLabel *m_micLabel;
    ClickableLabel *m_lineLabel;
    SyncButton *m_spinner;
    QWidget *m_attachmentsArea;
    QVBoxLayout *m_attachmentsLayout;
    QTimer m_statusTimer;
    QElapsedTimer m_typingClock;
    bool m_indicatorPhase = false;
    QPixmap m_indicatorPicture;
    QTimer m_indicatorTimer;
    QMap<int, AttachmentInfo> m_attachments;
    int m_uploadsRunning = 0;
    int m_attachmentCounter = 0;
    int m_replyTicketId = -1;
    int m_replyCommentId = -1;
    QString m_replySectionUid;
    QLabel *m_replyAuthorLabel;
    ElidedLabel *m_replyTextLabel;
    QLabel *m_replyPictureLabel;
    QFrame *m_replyFrame = nullptr;
    FontelloButton *m_replyCloseButton;
    FontelloButton *m_replyIconButton;
    RecordAudioBase *m_recorder;
    bool m_heightChangePending = false;
    int m_minimumHeight = -1;
    bool m_replyMode = false;
    int m_anchorRow = -1;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
    bool m_typingRowVisible = true;
    bool m_refreshPending = false;
    QString m_typingText;
    // Counts the drafts thrown away: an answer for an older draft leaves the current one.
    int m_draftGeneration = 0;

private:
    struct Upload
    {
        QPointer<CommentCreateAttachmentAPI> request;
        QString path;
        bool removeAfter = false;
        bool ended = false;
    };
    void attachOne(const QString &path, bool removeAfterUpload);
    void onUploadFinished(int key);
    void onUploadError(int key);
    void onChipCancelled(int key);
    void endUpload(int key);
    void releaseUpload(int key);

    QMap<int, Upload> m_uploads;
    QMap<int, QWidget *> m_chips;
    QTimer m_typingExpiry;
    ElapsedClock m_typingElapsed;
    std::function<void()> m_typingRestart;
};
