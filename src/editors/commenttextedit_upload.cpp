// Paste and drop into the comment input, and its inline uploads.
#include "editors/commenttextedit.h"

#include "api/commentcreateattachmentapi.h"
#include "api/enqueueapirequest.h"
#include "api/logredaction.h"
#include "app/picturelimits.h"
#include "comments/attachwidget.h"
#include "editors/attachablefile.h"
#include "editors/attachdocumentobject.h"
#include "editors/inlineobjectformat.h"
#include "editors/repaintpause.h"
#include "widgets/eventfilters.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

using namespace InlineObjectFormat;

namespace {
const char *const fileHandler = "attachmetApi";
const char *const imageHandler = "attachmetApi2";

// What a paste may carry into the text: no object characters of its own.
QString plainPart(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// A selection's text with its paragraph breaks as line breaks.
QString selectionText(const QTextCursor &cursor)
{
    QString text = plainPart(cursor.selectedText());
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}
} // namespace

bool CommentTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasUrls() || source->hasText() || source->hasImage());
}

void CommentTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source)
        return;
    if (source->hasUrls()) {
        insertUrls(source->urls());
    } else if (source->hasText()) {
        insertTextAtCursor(source->text());
    } else if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull() || !PictureLimits::fits(image.size())) {
            qWarning() << "CommentTextEdit::insertFromMimeData: unusable picture" << image.size();
            return;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (png.isEmpty() || png.size() > AttachableFile::maxBytes) {
            qWarning() << "Skipping attachment picture, it's too big or empty:" << png.size();
            return;
        }
        insertInlineAttachment(QString(), QString(), png);
    }
}

QTextCharFormat CommentTextEdit::plainFormatAt(const QTextCursor &cursor) const
{
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    format.clearProperty(ObjectWidgetProperty);
    format.clearProperty(LineMarkProperty);
    return format;
}

void CommentTextEdit::insertTextAtCursor(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(plainPart(text), plainFormatAt(cursor));
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Pictures and videos go into the text, other local files to the editor frame,
// addresses elsewhere stay text; nothing else is read.
void CommentTextEdit::insertUrls(const QList<QUrl> &urls)
{
    bool textBefore = false;
    for (const QUrl &url : urls) {
        if (!url.isValid()) {
            qWarning().noquote() << "CommentTextEdit::insertFromMimeData: URL INVALID "
                                 << AttachableFile::forLog(LogRedaction::redacted(url.toString()));
            continue;
        }
        if (!url.isLocalFile()) {
            insertTextAtCursor((textBefore ? QStringLiteral("\n") : QString()) +
                               url.toDisplayString());
            textBefore = true;
            continue;
        }
        const QString path = url.toLocalFile();
        switch (AttachableFile::classify(path)) {
        case AttachableFile::Kind::Unusable:
            qWarning().noquote() << "Skipping attachment file, not a readable regular file:"
                                 << AttachableFile::forLog(path);
            break;
        case AttachableFile::Kind::TooBig:
            qWarning().noquote() << "Skipping attachment file, it's too big:"
                                 << AttachableFile::forLog(path);
            break;
        case AttachableFile::Kind::Inline:
            insertInlineAttachment(QFileInfo(path).fileName(), path, QByteArray());
            break;
        case AttachableFile::Kind::Other:
            emit videoDropped(path);
            break;
        }
    }
}

// The object stands alone in a line of its own; the selection becomes its caption.
void CommentTextEdit::insertInlineAttachment(const QString &fileName, const QString &path,
                                             const QByteArray &png)
{
    const int key = ++m_attachmentCounter;
    const QString name = png.isNull() ? fileName : QStringLiteral("screenshot_%1").arg(key);
    auto *request = new CommentCreateAttachmentAPI;
    m_attachments.insert(key, AttachmentInfo(name, request));
    auto *chip = new AttachWidget(name, request, this, false);
    m_uploads.insert(key, {chip, request, png.isNull() ? fileHandler : imageHandler});

    QTextCursor cursor = textCursor();
    chip->setCaption(selectionText(cursor));
    const QTextCharFormat textFormat = plainFormatAt(cursor);
    cursor.insertText(QStringLiteral("\r\n"), textFormat);
    cursor.beginEditBlock();
    chip->setAttachmentId(key);
    const int width = int(document()->textWidth());
    chip->setPreviewWidth(width);
    chip->setMinimumWidth(width);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), attachmentObjectFormat(chip));
    connectChip(key, chip);
    cursor.insertText(QStringLiteral("\r\n"), textFormat);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::NextCharacter);
    setTextCursor(cursor);
    ensureCursorVisible();

    connect(request, &BaseAPI::finished, this, [this, key] { onUploadFinished(key); });
    connect(request, &BaseAPI::error, this, [this, key] { onUploadError(key); });
    // A refused session never reports an error: the upload ends there as well.
    connect(request, &BaseAPI::authenticationError, this, [this, key] { onUploadError(key); });
    m_running.insert(key);
    emit uploadStarted();
    if (png.isNull())
        enqueueApiRequest(request, path);
    else
        enqueueApiRequest(request, QString(), png);
}

void CommentTextEdit::connectChip(int key, AttachWidget *chip)
{
    QPointer<AttachWidget> guarded(chip);
    connect(chip, &AttachWidget::lostFocus, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(chip, &AttachWidget::hided, this, [this, guarded](const QString &text) {
        if (guarded)
            onChipHided(guarded, text);
    });
    connect(chip, &AttachWidget::cancelled, this, [this, key] { onChipCancelled(key); });
    chip->installEventFilter(new ResizeEventFilter(this, [this, guarded](QResizeEvent *) {
        if (guarded)
            onChipResized(guarded);
        return false;
    }));
    connect(chip, &QObject::destroyed, this, [this, key, chip] {
        m_attachObject->positions().remove(chip);
        onChipDestroyed(key);
    });
}

// The picture's own close button: the object leaves the text and its caption takes
// its place. The record and the upload stay, so undo can bring the picture back.
void CommentTextEdit::onChipHided(AttachWidget *chip, const QString &text)
{
    RepaintPause pause(this);
    QTextCursor cursor(document());
    bool wholeLine = false;
    if (!removeObjectAt(&cursor, positionOf(document(), chip), &wholeLine))
        return;
    if (text.isEmpty())
        return;
    if (wholeLine)
        cursor.deleteChar();
    cursor.insertText(text, plainFormatAt(cursor));
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);
}

void CommentTextEdit::onChipCancelled(int key)
{
    const Upload upload = m_uploads.value(key);
    if (upload.request && upload.request->isBusy())
        upload.request->abort(); // its error handler cleans up
    if (m_uploads.contains(key) && !m_uploads.value(key).cleanedUp) {
        releaseRequest(key);
        cleanUp(key);
    }
}

// A new size of the chip: its line is laid out again, so the object's space follows.
void CommentTextEdit::onChipResized(AttachWidget *chip)
{
    const int position = positionOf(document(), chip);
    if (position < 0)
        return;
    const QTextBlock block = document()->findBlock(position);
    document()->markContentsDirty(block.position(), block.length());
}

void CommentTextEdit::onChipDestroyed(int key)
{
    releaseRequest(key);
    endUpload(key);
    m_uploads.remove(key);
}

void CommentTextEdit::onUploadFinished(int key)
{
    const Upload upload = m_uploads.value(key);
    const QString handler = QStringLiteral("CommentTextEdit::%1").arg(upload.handlerName);
    qDebug().noquote() << handler + "::Finished" << upload.chip.data();
    if (!m_attachments.contains(key) || !upload.chip || !upload.request) {
        qDebug().noquote() << handler + "::canceled";
        endUpload(key);
        releaseRequest(key);
        return;
    }
    // Read also while the chip is hidden: undo may bring the object back.
    AttachmentInfo &record = m_attachments[key];
    record.readReply(upload.request->replyObject());
    // A file the service does not name can never be sent: it goes as after an error.
    if (record.id == -1 || record.fileUrl.isEmpty()) {
        qWarning().noquote() << handler << "the reply names no uploaded file";
        onUploadError(key);
        return;
    }
    if (record.isVideo)
        upload.chip->updateVideo(record.fileUrl, record.mediumUrl, record.name);
    else if (record.isImage)
        upload.chip->updateVideo(record.fileUrl, record.mediumUrl);
    upload.chip->setUploadFinished(record.mimeType);
    qInfo() << "Image ID" << record.id;
    endUpload(key);
    releaseRequest(key);
}

void CommentTextEdit::onUploadError(int key)
{
    releaseRequest(key);
    cleanUp(key);
}

// The object, its chip and its record go without a message.
void CommentTextEdit::cleanUp(int key)
{
    auto it = m_uploads.find(key);
    if (it == m_uploads.end() || it->cleanedUp)
        return;
    it->cleanedUp = true;
    const QPointer<AttachWidget> chip = it->chip;
    {
        RepaintPause pause(this);
        if (chip) {
            QTextCursor cursor(document());
            removeObjectAt(&cursor, positionOf(document(), chip));
        }
        setUndoRedoEnabled(false);
        setUndoRedoEnabled(true);
        if (chip) {
            m_attachObject->positions().remove(chip);
            chip->deleteLater();
        }
        m_attachments.remove(key);
    }
    endUpload(key);
}

void CommentTextEdit::endUpload(int key)
{
    if (m_running.remove(key))
        emit uploadEnded();
}

void CommentTextEdit::releaseRequest(int key)
{
    auto it = m_uploads.find(key);
    if (it == m_uploads.end() || !it->request)
        return;
    it->request->deleteLater();
    if (m_attachments.contains(key))
        m_attachments[key].request = nullptr;
}
