#include "editors/commenteditor.h"

#include "api/commentcreateapi.h"
#include "api/commentreplyapi.h"
#include "api/enqueueapirequest.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentbodyhtml.h"
#include "editors/commenttextedit.h"
#include "recording/recordaudiobase.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/corner.h"
#include "widgets/elidedlabel.h"
#include "widgets/eventfilters.h"
#include "widgets/fontellobutton.h"
#include "widgets/propertylabel.h"
#include "widgets/syncbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

CommentEditor::CommentEditor(QWidget *parent)
    : BaseEditor(parent), m_propertyRow(new QWidget(this)),
      m_assigneeLabel(new PropertyLabel(m_propertyRow)),
      m_statusLabel(new PropertyLabel(m_propertyRow)),
      m_dueDateLabel(new PropertyLabel(m_propertyRow)),
      m_changeLockLabel(new PropertyLabel(m_propertyRow)),
      m_watchersLabel(new PropertyLabel(m_propertyRow))
{
    m_replyFrame = new QFrame(this);
    m_propertyRow->setObjectName(QStringLiteral("propertyControlsWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusProxy(m_textEdit);
    m_replyFrame->setFixedHeight(uiMetric(5) + uiMetric(56));

    // Text row: a press anywhere beside the input gives it the focus.
    auto *textRow = new QHBoxLayout;
    textRow->setContentsMargins(0, uiMetric(4), 0, uiMetric(4));
    QWidget *wrapper = inputWrapper();
    auto *wrapperLayout = new QHBoxLayout(wrapper);
    wrapperLayout->setContentsMargins(0, 0, 0, 0);
    wrapperLayout->addSpacing(uiMetric(27));
    wrapperLayout->addWidget(m_textEdit);
    textRow->addWidget(wrapper);
    connect(m_textEdit, &CommentTextEdit::backTabPressed, this, &CommentEditor::backTabPressed);

    m_controlsRow->setObjectName(QStringLiteral("commentEditorControlsWidget"));
    auto *controls = new QHBoxLayout(m_controlsRow);
    controls->setContentsMargins(0, uiMetric(5), uiMetric(12), uiMetric(5));
    controls->addSpacing(uiMetric(27));
    controls->addWidget(m_micLabel);
    controls->addWidget(m_attachButton);
    controls->addWidget(m_lineLabel);
    controls->addWidget(m_spinner);
    controls->addStretch(1);
    controls->addWidget(m_sendButton);

    auto *propertyLayout = new QHBoxLayout(m_propertyRow);
    propertyLayout->setContentsMargins(0, 0, 0, 0);
    m_propertyRow->setFixedHeight(iconButtonSize + uiMetric(8));
    QFont bold = m_assigneeLabel->font();
    bold.setWeight(75);
    m_assigneeLabel->setText(tr("ASSIGN"));
    m_statusLabel->setTextFont(bold);
    m_dueDateLabel->setText(tr("DUE ON"));
    m_dueDateLabel->setTextFont(bold);
    m_dueDateLabel->setIconFontSize(0);
    m_dueDateLabel->setIconText(QString(QChar(0xF023)));
    m_dueDateLabel->setIconVisible(false);
    QFont lockFont = m_changeLockLabel->font();
    lockFont.setFamily(QStringLiteral("Fontello"));
    m_changeLockLabel->setTextFont(lockFont);
    m_changeLockLabel->setText(QString(QChar(0xE807)));
    propertyLayout->addSpacing(0);
    propertyLayout->addWidget(m_assigneeLabel, 0, Qt::AlignVCenter);
    propertyLayout->addWidget(m_statusLabel);
    propertyLayout->addWidget(m_dueDateLabel);
    propertyLayout->addWidget(m_changeLockLabel);
    propertyLayout->addWidget(m_watchersLabel);
    propertyLayout->addStretch(1);

    auto *controlsColumn = new QVBoxLayout;
    controlsColumn->setSpacing(0);
    controlsColumn->setContentsMargins(0, 0, 0, 0);
    controlsColumn->addStretch(0);
    controlsColumn->addWidget(m_controlsRow);
    auto *inputColumn = new QVBoxLayout;
    inputColumn->setSpacing(0);
    inputColumn->setContentsMargins(0, 0, 0, 0);
    inputColumn->addLayout(textRow);
    inputColumn->addLayout(controlsColumn);

    m_attachmentsArea->setObjectName(QStringLiteral("commentEditorAttachmentsWidget"));
    m_attachmentsLayout->setSpacing(0);
    m_attachmentsLayout->setContentsMargins(uiMetric(6), 0, 0, 0);
    m_attachmentsArea->hide();

    auto *replyRow = new QHBoxLayout;
    replyRow->setContentsMargins(0, 0, 0, 0);
    replyRow->setSpacing(uiMetric(5));
    replyRow->addWidget(m_replyIconButton);
    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->addWidget(m_replyPictureLabel);
    replyRow->addLayout(pictureColumn);
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, uiMetric(4), 0, uiMetric(4));
    textColumn->addWidget(m_replyAuthorLabel);
    textColumn->addWidget(m_replyTextLabel);
    textColumn->addStretch(1);
    replyRow->addLayout(textColumn);
    replyRow->addWidget(m_replyCloseButton);
    auto *separator = new QFrame(m_replyFrame);
    separator->setFrameShape(QFrame::Box);
    separator->setFrameShadow(QFrame::Plain);
    const int line = qMin(uiMetric(1), 1);
    separator->setFixedHeight(line);
    separator->setLineWidth(line);
    auto *replyLayout = new QVBoxLayout(m_replyFrame);
    replyLayout->setContentsMargins(0, 0, 0, 0);
    replyLayout->setSpacing(0);
    replyLayout->addLayout(replyRow);
    replyLayout->addWidget(separator);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("commentEditorFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_replyFrame);
    frameLayout->addWidget(m_attachmentsArea);
    frameLayout->addLayout(inputColumn);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(uiMetric(1), 0, 0, 2 * uiMetric(8));
    main->addWidget(frame);
    main->addWidget(m_propertyRow);

    // Five empty lines are the least room the text gets.
    m_textEdit->document()->setPlainText(QStringLiteral("\n\n\n\n"));
    m_textEdit->document()->setPageSize(QSizeF(-1, -1));
    m_baseTextHeight = int(m_textEdit->document()->size().height());
    m_textEdit->setMinimumTextHeight(m_baseTextHeight);
    m_textEdit->setMaximumTextHeight(maximumHeight());
    m_textEdit->clearAll();

    connect(this, &BaseEditor::replyMode, this, &CommentEditor::onReplyModeChanged,
            Qt::DirectConnection);
    connect(m_textEdit, &CommentTextEdit::heightChanged, this, &CommentEditor::adjustHeight);
    m_textEdit->setHint(tr("Reply"), 1, QColor(QStringLiteral("#bbbbbb")));
    connect(m_textEdit, &QTextEdit::textChanged, this, &BaseEditor::updateControlsState);
    connect(m_textEdit, &QTextEdit::textChanged, this, &BaseEditor::sendUserTyping);
    connect(m_textEdit, &CommentTextEdit::editFinished, this, &CommentEditor::onSend);
    if (Settings *settings = Globals::instance()->settings())
        setSendActionKeySequence(settings->sendCommentKeySequence());

    m_replyAuthorLabel->setStyleSheet(QStringLiteral("color: %1;").arg("#3476d4"));
    m_replyFrame->setObjectName(QStringLiteral("commentEditorReplyFrame"));
    m_replyFrame->hide();
    m_replyIconButton->setEnabled(false);
    m_replyIconButton->setFontSize(uiMetric(24));
    m_replyIconButton->setBorder(TopLeftCorner, uiMetric(3));
    m_replyCloseButton->setFontSize(uiMetric(14));
    m_replyCloseButton->setBorder(TopRightCorner, uiMetric(3));
    m_replyPictureLabel->hide();
    m_replyPictureLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_replyTextLabel->hide();
    m_replyTextLabel->setStyleSheet(QStringLiteral(".ElidedLabel { color: %1; }").arg("grey"));
    connect(m_replyCloseButton, &FontelloButton::clicked, this, &BaseEditor::clearReplyComment);

    setUpControls(tr("Send"));
    connect(m_sendButton, &QPushButton::clicked, this, &CommentEditor::onSend);

    if (SocketIO *socket = Globals::instance()->socket()) {
        connect(
            socket, &SocketIO::typingComment, this,
            [this](int64_t id, const QString &name) { onUserTyping(id, name); },
            Qt::QueuedConnection);
    }

    const QString sheet = QStringLiteral(
        "\n    CommentEditor { background-color: %3; }"
        "\n    CommentEditor QFrame#commentEditorReplyFrame { background-color: white; }"
        "\n    CommentEditor QFrame#commentEditorFrame { background-color: white; border-radius: "
        "%4px; border: %5px solid %6; }"
        "\n    CommentEditor QWidget#commentEditorControlsWidget { background-color: %7; "
        "border-bottom-right-radius: %4;"
        "\n    border-bottom-left-radius: %4 }"
        "\n    CommentEditor QWidget#commentEditorAttachmentsWidget { background-color: "
        "transparent; border-top-right-radius: %4;"
        "\n    border-top-left-radius: %4 }"
        "\n"
        "\n    CommentEditor QPushButton#sendTicketCommentButton { background: %8; color: white; "
        "border-radius: %4px; border-width: 0px;"
        "\n    border-color: transparent; padding-top: %2px; padding-bottom: %2px;"
        "\n    padding-left: %1px; padding-right: %1px;"
        "\n    }");
    setStyleSheet(sheet.arg(QString::number(uiMetric(26)), QString::number(uiMetric(8)),
                            QStringLiteral("transparent"), QString::number(uiMetric(3)),
                            QStringLiteral("1"), QStringLiteral("transparent"),
                            QStringLiteral("#fafafa"), QStringLiteral("#386ab3")));
    setUpPropertyControls();
    adjustHeight(0);
}

CommentEditor::~CommentEditor()
{
    if (m_pending) {
        m_pending->disconnect(this);
        m_pending->deleteLater();
    }
}

int CommentEditor::minimumComposerHeight() const
{
    return uiMetric(240);
}

int CommentEditor::textAreaHeight() const
{
    return height() - m_propertyRow->height() - 2 * uiMetric(8);
}

int CommentEditor::extraHeight() const
{
    int extra = m_replyFrame->isVisibleTo(this) ? uiMetric(20) : 0;
    if (m_attachmentsArea->isVisibleTo(this))
        extra += m_attachmentsArea->sizeHint().height();
    return extra;
}

void CommentEditor::adjustHeight(int textHeight)
{
    setHeightChangePending(true);
    const int m = minimumComposerHeight();
    setFixedHeight(
        qMax(m, qMax(textHeight, m_baseTextHeight) - m_baseTextHeight + m + extraHeight()));
}

void CommentEditor::onReplyModeChanged(bool isRep)
{
    m_propertyRow->setVisible(!isRep);
    if (!isRep)
        return;
    const int d = int(m_textEdit->document()->size().height()) + uiMetric(20);
    const int m = minimumComposerHeight();
    setFixedHeight(qMax(m, qMax(d, m_baseTextHeight) - m_baseTextHeight + m + extraHeight()));
}

void CommentEditor::onSend()
{
    m_textEdit->setFocus(Qt::OtherFocusReason);
    // One comment per press: nothing more goes out until the service answered.
    if (m_pending)
        return;
    SocketIO *socket = Globals::instance()->socket();
    if (!socket || !socket->isConnected())
        return;
    if (m_uploadsRunning > 0)
        return;
    QString attachments;
    if (!attachmentHtml(&attachments))
        return;
    if (m_textEdit->toPlainText().trimmed().isEmpty() && attachments.isEmpty())
        return;
    QString html = m_textEdit->toCommentHtml();
    html.replace(QLatin1String("</body>"), attachments + QLatin1String("</body>"));
    html.replace(QLatin1String("<div><hr /></div>"),
                 QLatin1String("<div contenteditable=\"false\"><hr /></div>"));

    // The input is held until the service answers the one request sent.
    const auto watch = [this](auto *request) {
        m_pending = request;
        const int draft = m_draftGeneration;
        connect(request, &BaseAPI::finished, this, [this, request, draft] {
            sendingEnded(true, int(request->commentId()), int(request->issueId()), draft);
        });
        connect(request, &BaseAPI::error, this,
                [this, draft] { sendingEnded(false, -1, -1, draft); });
        SyncButton::watchApi(m_spinner, request);
        m_textEdit->setReadOnly(true);
    };
    if (m_replyCommentId != -1) {
        auto *request = new CommentReplyAPI();
        watch(request);
        enqueueApiRequest<CommentReplyAPI, int, int, QString, QString>(
            request, m_replyTicketId, m_replyCommentId, m_replySectionUid, html);
    } else if (m_ticketId != -1) {
        auto *request = new CommentCreateAPI();
        watch(request);
        enqueueApiRequest<CommentCreateAPI, int, QString>(request, m_ticketId, html);
    }
}

void CommentEditor::sendingEnded(bool success, int commentId, int ticketId, int draft)
{
    BaseAPI *request = m_pending.data();
    m_pending.clear();
    if (request) {
        request->disconnect(this);
        request->deleteLater();
    }
    m_textEdit->setReadOnly(false);
    if (!success) {
        showStatus(tr("Network connection failed. Try again later."), 4000);
        return;
    }
    // The draft sent goes; one begun after it was thrown away (another ticket) stays.
    if (draft == m_draftGeneration)
        clear();
    if (SocketIO *socket = Globals::instance()->socket())
        emit socket->newIssueCommentRequested(commentId, ticketId, true);
}
