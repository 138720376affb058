#include "editors/baseeditor.h"

#include "api/commentcreateattachmentapi.h"
#include "api/enqueueapirequest.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/attachwidget.h"
#include "comments/commentbodyhtml.h"
#include "comments/commenthtmlsanitizer.h"
#include "comments/safetextdocument.h"
#include "editors/attachablefile.h"
#include "editors/commenttextedit.h"
#include "editors/inlineobjectformat.h"
#include "gallery/delayedpixmap.h"
#include "model/ticket.h"
#include "model/user.h"
#include "model/userscache.h"
#include "recording/recordaudiobase.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "widgets/cacheddropshadoweffect.h"
#include "widgets/clickablelabel.h"
#include "widgets/corner.h"
#include "widgets/elidedlabel.h"
#include "widgets/eventfilters.h"
#include "widgets/fontello.h"
#include "widgets/fontellobutton.h"
#include "widgets/syncbutton.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkReply>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QColor buttonColor(0x59, 0x59, 0x59);
const QColor buttonHover(0xec, 0xec, 0xec);
const QColor glyphGrey(0x66, 0x65, 0x76);

QString nothingRecordedText(RecordAudioBase::Unrecorded why)
{
    switch (why) {
    case RecordAudioBase::Unrecorded::NotReady:
        return BaseEditor::tr("The microphone is not ready yet. Please try again in a moment.");
    case RecordAudioBase::Unrecorded::NoMicrophone:
        return BaseEditor::tr("No microphone found. Nothing was recorded.");
    case RecordAudioBase::Unrecorded::NotStarted:
        return BaseEditor::tr("The microphone could not be started. Nothing was recorded.");
    case RecordAudioBase::Unrecorded::NoSound:
        break;
    }
    return BaseEditor::tr("The microphone gave no sound. Nothing was recorded.");
}

} // namespace

BaseEditor::BaseEditor(QWidget *parent)
    : QFrame(parent), m_textEdit(new CommentTextEdit(this)), m_controlsRow(new QWidget(this)),
      m_attachButton(new FontelloButton(Fontello::upload_cloud, 24, this, false, buttonColor,
                                        buttonHover, buttonColor)),
      m_sendButton(new QPushButton(this)), m_micLabel(new ClickableLabel(this)),
      m_lineLabel(new ClickableLabel(this)), m_spinner(new SyncButton(this)),
      m_attachmentsArea(new QWidget(this)), m_attachmentsLayout(new QVBoxLayout(m_attachmentsArea)),
      m_replyAuthorLabel(new QLabel(this)), m_replyTextLabel(new ElidedLabel(this)),
      m_replyPictureLabel(new QLabel(this)),
      m_replyCloseButton(new FontelloButton(Fontello::cross, uiMetric(56), this, false, buttonColor,
                                            buttonHover, buttonColor)),
      m_replyIconButton(new FontelloButton(Fontello::reply, uiMetric(56), this, false, buttonColor,
                                           buttonHover, buttonColor)),
      m_recorder(new RecordAudioBase(this))
{
    // Plain text only: names and comment text come from other users.
    m_replyAuthorLabel->setTextFormat(Qt::PlainText);
    m_replyTextLabel->setTextFormat(Qt::PlainText);

    QFont lineFont(QStringLiteral("Fontello"));
    lineFont.setPixelSize(iconButtonSize - uiMetric(4));
    m_lineLabel->setFont(lineFont);
    m_lineLabel->setText(QString(QChar(0xE879)));
    m_lineLabel->setFixedSize(iconButtonSize, iconButtonSize);
    m_lineLabel->setTextColor(glyphGrey);
    m_lineLabel->setHoverTextColor(glyphGrey);
    m_lineLabel->setBackgroundColor(Qt::transparent);
    m_attachmentsArea->hide();
    m_spinner->hide();

    m_statusTimer.setSingleShot(true);
    connect(&m_statusTimer, &QTimer::timeout, this, &BaseEditor::clearStatus);
    m_typingExpiry.setSingleShot(true);
    m_typingExpiry.setInterval(typingIntervalMs);
    connect(&m_typingExpiry, &QTimer::timeout, this, &BaseEditor::expireTypingText);
    m_typingClock.start();
    m_typingElapsed = [this] { return m_typingClock.elapsed(); };
    m_typingRestart = [this] { m_typingClock.restart(); };

    m_indicatorTimer.setInterval(500);
    connect(&m_indicatorTimer, &QTimer::timeout, this, &BaseEditor::updateRecordingIndicator);

    connect(m_lineLabel, &ClickableLabel::clicked, this, &BaseEditor::insertLine);
    connect(m_textEdit, &CommentTextEdit::videoDropped, this,
            [this](const QString &path) { attachFiles({path}, false); });
    // Inline uploads hold Send like the chips' uploads.
    connect(m_textEdit, &CommentTextEdit::uploadStarted, this,
            &BaseEditor::attachmentUploadingStarted);
    connect(m_textEdit, &CommentTextEdit::uploadEnded, this,
            &BaseEditor::attachmentUploadingFinished);
}

BaseEditor::~BaseEditor()
{
    // The chips and the input outlive this part of the editor: their signals must not
    // reach it any more.
    m_textEdit->disconnect(this);
    const QList<QWidget *> chips = m_chips.values();
    m_chips.clear();
    for (QWidget *chip : chips) {
        chip->disconnect(this);
        delete chip;
    }
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        if (it->request) {
            it->request->disconnect(this);
            it->request->abort();
            it->request->deleteLater();
        }
    }
}

void BaseEditor::setTicketId(int id)
{
    if (id == -1 || (id == m_ticketId && !m_refreshPending))
        return;
    qDebug() << "BaseEditor::setTicketId: " << id << " old ID:" << m_ticketId;
    m_typingText.clear();
    m_typingExpiry.stop();
    m_refreshPending = true;
    m_ticketId = id;
    Ticket *ticket = Globals::instance()->ticketById(id);
    if (!ticket) {
        qWarning() << "setTicketId == null ";
        return;
    }
    if (ticket->idProject() == -1) {
        qWarning() << "setTicketId idProcjet == -1 ";
        return;
    }
    if (Globals::instance()->usersCache()->requestProjectUsers(ticket->idProject()))
        emit ticketChanged(id);
}

void BaseEditor::clearId()
{
    m_ticketId = -1;
}

void BaseEditor::attachFiles(const QStringList &files, bool removeAfterUpload)
{
    for (const QString &path : files) {
        switch (AttachableFile::classify(path)) {
        case AttachableFile::Kind::Unusable:
            qWarning() << "Skipping attachment file, it's not a readable regular file:"
                       << AttachableFile::forLog(path);
            break;
        case AttachableFile::Kind::TooBig:
            qWarning() << "Skipping attachment file, it's too big:" << AttachableFile::forLog(path);
            break;
        case AttachableFile::Kind::Inline: {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            m_textEdit->setFocus(Qt::OtherFocusReason);
            m_textEdit->insertFromMimeData(&mime);
            break;
        }
        case AttachableFile::Kind::Other:
            attachOne(path, removeAfterUpload);
            break;
        }
    }
}

void BaseEditor::attachOne(const QString &path, bool removeAfterUpload)
{
    const int key = ++m_attachmentCounter;
    auto *request = new CommentCreateAttachmentAPI();
    m_uploads.insert(key, Upload{request, path, removeAfterUpload, false});
    m_attachments.insert(key, AttachmentInfo(path, request));
    updateAttachmentsArea();

    auto *chip = new AttachWidget(QFileInfo(path).fileName(), request, nullptr, true);
    m_chips.insert(key, chip);
    m_attachmentsLayout->addWidget(chip);
    QMetaObject::invokeMethod(m_textEdit, "adjustSize");
    chip->installEventFilter(new ResizeEventFilter(chip, [this](QResizeEvent *) {
        QMetaObject::invokeMethod(m_textEdit, "adjustSize");
        return true;
    }));
    connect(chip, &AttachWidget::cancelled, this, [this, key] { onChipCancelled(key); });
    connect(chip, &AttachWidget::lostFocus, this,
            [this] { m_textEdit->setFocus(Qt::OtherFocusReason); });
    connect(chip, &AttachWidget::textChanged, this, [this, key](const QString &text) {
        auto it = m_attachments.find(key);
        if (it != m_attachments.end())
            it->caption = text;
    });
    connect(chip, &QObject::destroyed, this, [this, key] { m_chips.remove(key); });
    connect(request, &BaseAPI::finished, this, [this, key] { onUploadFinished(key); });
    connect(request, &BaseAPI::error, this, [this, key] { onUploadError(key); });
    SyncButton::watchApi(m_spinner, request);
    attachmentUploadingStarted();
    qInfo() << "Sending file:" << AttachableFile::forLog(path);
    enqueueApiRequest<CommentCreateAttachmentAPI, QString>(request, path);
}

void BaseEditor::endUpload(int key)
{
    auto it = m_uploads.find(key);
    if (it == m_uploads.end() || it->ended)
        return;
    it->ended = true;
    attachmentUploadingFinished();
}

void BaseEditor::releaseUpload(int key)
{
    const Upload upload = m_uploads.take(key);
    if (upload.request) {
        upload.request->disconnect(this);
        upload.request->deleteLater();
    }
}

void BaseEditor::onUploadFinished(int key)
{
    auto up = m_uploads.find(key);
    if (up == m_uploads.end())
        return;
    qInfo() << "File successfully attached" << AttachableFile::forLog(up->path);
    if (up->removeAfter)
        QFile::remove(up->path);
    auto it = m_attachments.find(key);
    if (it != m_attachments.end() && up->request)
        it->readReply(up->request->replyObject());
    if (it != m_attachments.end() && (it->id == -1 || it->fileUrl.isEmpty())) {
        // A file the service does not name can never be sent: it goes as after an error.
        qWarning().noquote() << "BaseEditor::onUploadFinished the reply names no uploaded file";
        endUpload(key);
        if (AttachWidget *chip = qobject_cast<AttachWidget *>(m_chips.value(key)))
            chip->cancel();
        else
            onChipCancelled(key);
        releaseUpload(key);
        return;
    }
    endUpload(key);
    it = m_attachments.find(key);
    AttachWidget *chip = qobject_cast<AttachWidget *>(m_chips.value(key));
    if (it != m_attachments.end() && chip) {
        chip->setUploadFinished(it->mimeType);
        if (it->isVideo)
            chip->updateVideo(it->fileUrl, it->mediumUrl, it->name);
        else if (it->isImage)
            chip->updateVideo(it->fileUrl, it->mediumUrl, QString());
    }
    releaseUpload(key);
}

void BaseEditor::onUploadError(int key)
{
    auto up = m_uploads.find(key);
    if (up == m_uploads.end())
        return;
    const QPointer<CommentCreateAttachmentAPI> request = up->request;
    const int networkError = request ? request->networkError() : 0;
    const QString message = request ? request->errorMessage() : QString();
    qInfo() << "File attaching failed" << AttachableFile::forLog(up->path)
            << "error code:" << networkError
            << "status code:" << (request ? request->statusCode() : 0) << cutForPlainText(message);
    endUpload(key);
    if (m_attachments.contains(key)) {
        if (AttachWidget *chip = qobject_cast<AttachWidget *>(m_chips.value(key)))
            chip->cancel();
        else
            onChipCancelled(key);
    }
    if (networkError != QNetworkReply::OperationCanceledError) {
        showServerError(message);
        QMetaObject::invokeMethod(m_textEdit, "adjustSize");
    }
    releaseUpload(key);
}

void BaseEditor::onChipCancelled(int key)
{
    m_attachments.remove(key);
    auto up = m_uploads.find(key);
    if (up != m_uploads.end() && !up->ended) {
        if (up->request) {
            up->request->disconnect(this);
            up->request->abort();
        }
        endUpload(key);
    }
    updateAttachmentsArea();
    updateControlsState();
    if (up != m_uploads.end())
        releaseUpload(key);
    m_attachmentsArea->adjustSize();
    QMetaObject::invokeMethod(m_textEdit, "adjustSize");
}

void BaseEditor::attachmentUploadingStarted()
{
    ++m_uploadsRunning;
    qDebug() << "BaseEditor::attachmentUploadingStarted" << m_uploadsRunning;
    updateControlsState();
}

void BaseEditor::attachmentUploadingFinished()
{
    m_uploadsRunning = qMax(0, m_uploadsRunning - 1);
    qDebug() << "BaseEditor::attachmentUploadingFinished" << m_uploadsRunning;
    updateControlsState();
}

bool BaseEditor::attachmentHtml(QString *html) const
{
    html->clear();
    for (const AttachmentInfo &info : m_attachments) {
        if (info.id == -1 || info.fileUrl.isEmpty())
            return false;
        if (info.isVideo)
            *html += CommentBodyHtml::videoAttachmentHtml(info);
        else if (info.isImage)
            *html += CommentBodyHtml::imageAttachmentHtml(info);
        else
            *html += CommentBodyHtml::fileAttachmentHtml(info);
    }
    return true;
}

void BaseEditor::showServerError(const QString &message)
{
    if (message.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Server error"), cutForPlainText(message),
                                QMessageBox::Close, Globals::instance()->mainWindow());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("serverErrorBox"));
    box->open();
}

void BaseEditor::onAttach()
{
    const QString start = Globals::instance()->lastFolder().toLocalFile();
    const QStringList files = QFileDialog::getOpenFileNames(
        nullptr, tr("Select file(s)"), start, QString(), nullptr, QFileDialog::ReadOnly);
    if (files.isEmpty())
        return;
    attachFiles(files, false);
    Globals::instance()->setLastFolder(
        QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath()));
}

void BaseEditor::setTypingClock(ElapsedClock clock, std::function<void()> restart)
{
    m_typingElapsed = std::move(clock);
    m_typingRestart = std::move(restart);
}

void BaseEditor::sendUserTyping()
{
    if (m_typingElapsed() < typingIntervalMs)
        return;
    m_typingRestart();
    if (m_ticketId == -1)
        return;
    SocketIO *socket = Globals::instance()->socket();
    const User *user = Globals::instance()->options()->user();
    if (socket)
        socket->sendTyping(user->id(), user->name(), user->avatarUrl(), m_ticketId,
                           QStringLiteral("comment"));
}

void BaseEditor::onUserTyping(qint64 ticketId, const QString &name)
{
    if (m_ticketId == -1 || ticketId != m_ticketId)
        return;
    if (m_typingText.isEmpty())
        m_typingExpiry.start();
    m_typingText = tr("%1 typing...").arg(cutForPlainText(name).left(100));
    emit userTyped();
}

void BaseEditor::expireTypingText()
{
    m_typingExpiry.stop();
    m_typingText.clear();
    emit userTyped();
}

void BaseEditor::setMicLabel()
{
    m_indicatorTimer.stop();
    m_micLabel->clearPixmap();
    m_micLabel->setText(QString(QChar(0xF130)));
    clearStatus();
}

void BaseEditor::micStart()
{
    m_recorder->micStart();
    if (!m_recorder->isRecording())
        return;
    m_indicatorTimer.start();
    m_indicatorPhase = true;
    updateRecordingIndicator();
    showStatus(tr("Release outside of the flashing indicator to cancel"), 0);
}

void BaseEditor::updateRecordingIndicator()
{
    m_micLabel->setPixmap(m_indicatorPhase ? m_indicatorPicture : QPixmap());
    m_indicatorPhase = !m_indicatorPhase;
}

void BaseEditor::micStop()
{
    setMicLabel();
    m_recorder->micStop();
}

void BaseEditor::micCancel()
{
    setMicLabel();
    m_recorder->micCancel();
}

void BaseEditor::micAudioConvertFinished(const QString &filename)
{
    qDebug() << "micAudioConvertFinished" << AttachableFile::forLog(filename);
    attachFiles({filename}, true);
}

void BaseEditor::insertLine()
{
    QTextCursor cursor = m_textEdit->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\r\n"));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      InlineObjectFormat::lineObjectFormat());
    cursor.insertText(QStringLiteral("\r\n"));
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::NextCharacter);
    m_textEdit->setTextCursor(cursor);
    m_textEdit->ensureCursorVisible();
}

void BaseEditor::replyComment(int ticketId, int commentId, const QString &dataUid,
                              const QString &originalCommentAuthor, const QString &originalText,
                              const DelayedPixmap *commentFileThumbnail)
{
    clearReplyComment();
    m_replySectionUid = dataUid;
    m_replyTicketId = ticketId;
    m_replyCommentId = commentId;
    m_replyMode = true;
    m_typingRowVisible = false;

    m_replyAuthorLabel->setText(cutForPlainText(originalCommentAuthor));
    const QString plain =
        SafeTextDocument(sanitizeCommentHtml(cutForPlainText(originalText))).toPlainText();
    m_replyTextLabel->setVisible(!plain.isEmpty());
    m_replyTextLabel->setText(plain.simplified());
    if (commentFileThumbnail) {
        m_replyPictureLabel->setPixmap(commentFileThumbnail->pixmap());
        m_replyPictureLabel->show();
    }
    if (m_replyFrame) {
        m_replyFrame->setVisible(commentId != -1);
        m_replyFrame->adjustSize();
    }
    if (commentId != -1)
        m_textEdit->setFocus(Qt::OtherFocusReason);

    if (!m_shadow) {
        m_shadow = new CachedDropShadowEffect(this);
        m_shadow->setBlurRadius(uiMetric(15));
        m_shadow->setOffset(0, 0);
        m_shadow->setColor(QColor(63, 63, 63, 100));
        setGraphicsEffect(m_shadow);
    }
    m_shadow->setEnabled(true);
    setStyleSheet(QStringLiteral(" CommentEditor { background-color: transparent; }"));
    m_heightChangePending = false;
    emit replyMode(true);
}

void BaseEditor::clearReplyComment()
{
    if (m_replyFrame)
        m_replyFrame->hide();
    m_replyCommentId = -1;
    m_replyAuthorLabel->clear();
    m_replyTextLabel->setText(QString());
    m_replyTextLabel->hide();
    m_replySectionUid.clear();
    for (QWidget *child :
         m_replyPictureLabel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->deleteLater();
    m_replyPictureLabel->hide();
    m_replyPictureLabel->setPixmap(QPixmap());

    if (!m_replyMode)
        return;
    emit replyMode(false);
    if (m_shadow)
        m_shadow->setEnabled(false);
    m_heightChangePending = false;
    discardDraft();
    m_replyMode = false;
    m_typingRowVisible = true;
    m_anchorRow = -1;
    setStyleSheet(QStringLiteral(" CommentEditor { background-color: %1; }\n"
                                 "CommentEditor QFrame#commentEditorFrame { background-color: "
                                 "#ffffff; border-radius: %2px; border: 1px solid transparent; }")
                      .arg(QStringLiteral("transparent"))
                      .arg(uiMetric(3)));
    emit replyModeFinished();
}

void BaseEditor::setUpControls(const QString &sendText)
{
    m_attachButton->setObjectName(QStringLiteral("attachLabel"));
    m_attachButton->setSize(iconButtonSize);
    m_attachButton->setColor(glyphGrey);
    m_attachButton->setHoverTextColor(glyphGrey);
    connect(m_attachButton, &FontelloButton::clicked, this, &BaseEditor::onAttach);

    m_micLabel->setIconFontSize(iconGlyphSize);
    setMicLabel();
    m_micLabel->setFixedSize(iconButtonSize, iconButtonSize);
    m_micLabel->setTextColor(glyphGrey);
    m_micLabel->setHoverTextColor(glyphGrey);
    m_micLabel->setBackgroundColor(Qt::transparent);
    connect(m_micLabel, &ClickableLabel::pressed, this, &BaseEditor::micStart);
    connect(m_micLabel, &ClickableLabel::clicked, this, &BaseEditor::micStop);
    connect(m_micLabel, &ClickableLabel::cancelled, this, &BaseEditor::micCancel);
    connect(m_recorder, &RecordAudioBase::micAudioConvertFinished, this,
            &BaseEditor::micAudioConvertFinished);
    connect(m_recorder, &RecordAudioBase::micNothingRecorded, this,
            [this](RecordAudioBase::Unrecorded why) {
                showStatus(nothingRecordedText(why), voiceNoticeMs);
            });

    m_sendButton->setObjectName(QStringLiteral("sendTicketCommentButton"));
    m_sendButton->setText(sendText);
    m_sendButton->setMinimumSize(uiMetric(100), uiMetric(40));
    m_sendButton->setCursor(Qt::PointingHandCursor);

    m_spinner->setFixedSize(iconButtonSize, iconButtonSize);
    m_spinner->setButtonEnabled(false);
    connect(m_spinner, &SyncButton::started, this, &BaseEditor::updateControlsState);
    connect(m_spinner, &SyncButton::finished, this, &BaseEditor::updateControlsState);
    if (SocketIO *socket = Globals::instance()->socket()) {
        connect(socket, &SocketIO::socketClosed, m_spinner, &SyncButton::enterAnimation);
        connect(socket, &SocketIO::socketConnected, m_spinner, &SyncButton::exitAnimation);
    }
}

QWidget *BaseEditor::inputWrapper()
{
    auto *wrapper = new QWidget(this);
    wrapper->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    wrapper->setCursor(Qt::IBeamCursor);
    wrapper->installEventFilter(
        new MouseEventFilter(wrapper, QEvent::MouseButtonPress, [this](QMouseEvent *event) {
            if (event->button() != Qt::LeftButton)
                return false;
            m_textEdit->setFocus(Qt::OtherFocusReason);
            return true;
        }));
    return wrapper;
}

void BaseEditor::discardDraft()
{
    ++m_draftGeneration;
    m_attachments.clear();
    // Uploads still running end now; their late results find no record.
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        if (!it->ended) {
            it->ended = true;
            attachmentUploadingFinished();
        }
    }
    const QList<QWidget *> chips = m_chips.values();
    m_chips.clear();
    for (QWidget *chip : chips) {
        m_attachmentsLayout->removeWidget(chip);
        delete chip;
    }
    updateAttachmentsArea();
    m_textEdit->clearAll();
}

void BaseEditor::clear()
{
    discardDraft();
    clearReplyComment();
}

void BaseEditor::updateAttachmentsArea()
{
    int radius = 0;
    if (!m_attachments.isEmpty()) {
        m_attachmentsArea->show();
        m_replyCloseButton->setBorder(NoCorner, 0);
        m_replyIconButton->setBorder(NoCorner, 0);
    } else {
        m_attachmentsArea->hide();
        radius = uiMetric(3);
        m_replyCloseButton->setBorder(TopRightCorner, radius);
        m_replyIconButton->setBorder(TopLeftCorner, radius);
    }
    if (m_replyFrame)
        m_replyFrame->setStyleSheet(
            QStringLiteral("QFrame#commentEditorReplyFrame {border-top-right-radius: %1; "
                           "border-top-left-radius: %1}")
                .arg(radius));
}

void BaseEditor::showStatus(const QString &status, int timeout)
{
    emit statusShowed(status);
    if (timeout > 0)
        m_statusTimer.start(timeout);
}

void BaseEditor::clearStatus()
{
    emit statusCleared();
}

void BaseEditor::updateControlsState()
{
    m_sendButton->setEnabled(m_uploadsRunning == 0);
    m_spinner->setVisible(m_spinner->isAnimating());
}

void BaseEditor::setSendActionKeySequence(const QKeySequence &sendActionKeySequence)
{
    m_textEdit->setSendKey(sendActionKeySequence);
    if (Settings *settings = Globals::instance()->settings())
        settings->setSendCommentKeySequence(sendActionKeySequence);
}

void BaseEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    emit resized(geometry());
    emit resizedwindow();
    if (m_heightChangePending) {
        m_heightChangePending = false;
        emit heightTextChanged();
    }
}

void BaseEditor::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    emit resized(geometry());
}
