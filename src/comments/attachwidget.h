#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>

class CommentCreateAttachmentAPI;
class FontelloButton;
class InteractiveViewer;
class LiteralProgressBar;

// The chip of one attachment in an editor while it uploads and afterwards: a close
// button and a bar with the file name and the upload progress. The preview kind (for a
// picture or video placed in the comment text) also holds the uploaded picture with an
// editable caption, which replaces the button and the bar once the picture is at hand.
// Destroying the chip aborts its upload while the request still exists.
class AttachWidget : public QFrame
{
    Q_OBJECT
public:
    AttachWidget(const QString &fileName, QPointer<CommentCreateAttachmentAPI> request,
                 QWidget *parent, bool plain);
    ~AttachWidget() override;

    int attachmentId() const { return m_attachmentId; }
    void setAttachmentId(int id) { m_attachmentId = id; }
    // The caption editor's text; empty in a plain chip.
    QString caption() const;
    // Preview chip: a non-empty text becomes the caption once the preview shows.
    void setCaption(const QString &text);
    // The width the size hint reports; the fixed width stays as it is.
    void setPreviewWidth(int width) { m_previewWidth = width; }
    int previewWidth() const { return m_previewWidth; }
    QSize sizeHint() const override;

    bool isPlain() const { return m_viewer == nullptr; }
    InteractiveViewer *viewer() const { return m_viewer; }
    LiteralProgressBar *progressBar() const { return m_progressBar; }
    FontelloButton *closeButton() const { return m_closeButton; }

    // The widest picture a preview shows (the comment column's width × 11 / 16).
    static int maxPreviewWidth();

public slots:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void setUploadFinished(const QString &mime);
    void cancel();
    void updateVideo(const QString &url, const QString &thumbUrl,
                     const QString &baseName = QString());

signals:
    void cancelled();
    void hided(const QString &str);
    void lostFocus();
    void textChanged(const QString &text);
    void pixmapDownloaded(const QPixmap &pixmap);

private slots:
    void setupPixmap(const QPixmap &pixmap);

private:
    void buildPreview();

    LiteralProgressBar *m_progressBar;
    QPointer<CommentCreateAttachmentAPI> m_request;
    InteractiveViewer *m_viewer = nullptr;
    int m_previewWidth;
    int m_attachmentId = -1;
    FontelloButton *m_closeButton = nullptr;
};
