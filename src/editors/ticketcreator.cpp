#include "editors/ticketcreator.h"

#include "api/enqueueapirequest.h"
#include "api/postticketsapi.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/commenttextedit.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/project.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/comboboxicon.h"
#include "widgets/elidedlabel.h"
#include "widgets/eventfilters.h"
#include "widgets/fontellobutton.h"
#include "widgets/pixmaputils.h"
#include "widgets/syncbutton.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor glyphGrey(0x66, 0x65, 0x76);
const QColor bugOnColor(0xc4, 0x45, 0x12);
constexpr int bugGlyph = 0xF188;

// The logo of the shown project follows its picture updates; one connection serves
// every form of the process.
QMetaObject::Connection &logoFollowConnection()
{
    static QMetaObject::Connection connection;
    return connection;
}

} // namespace

TicketCreator::TicketCreator(QWidget *parent)
    : BaseEditor(parent), m_manageTagsButton(new ClickableLabel(this)),
      m_logoLabel(new QLabel(this)), m_addTagButton(new ClickableLabel(this)),
      m_tagChip(new TagLabel(this)), m_subjectEdit(new TicketNameEditCompleter(this)),
      m_bugToggle(new ClickableLabel(this)), m_priorityChooser(new ComboBoxIcon(this)),
      m_headerRow(new QWidget(this)), m_bugColor(glyphGrey)
{
    setObjectName(QStringLiteral("ticketCreator"));
    buildLayout();
    setUpInheritedControls();
    setUpTagChooser();

    QStringList priorities;
    for (int icon = 8; icon >= 1; --icon)
        priorities << QStringLiteral(":/assets/images/priorities/%1.svg").arg(icon);
    m_priorityChooser->setItems(priorities);
    m_priorityChooser->setFixedHeight(iconButtonSize);
    resetPriority();

    m_bugToggle->setIconFontSize(iconGlyphSize);
    m_bugToggle->setFixedSize(iconButtonSize, iconButtonSize);
    m_bugToggle->setTextColor(glyphGrey);
    m_bugToggle->setHoverTextColor(glyphGrey);
    m_bugToggle->setBackgroundColor(Qt::transparent);
    m_bugToggle->setHoverBackgroundColor(Qt::transparent);
    m_bugToggle->setObjectName(QStringLiteral("ticketCreatorBug"));
    connect(m_bugToggle, &ClickableLabel::clicked, this, &TicketCreator::toggleBug);
    setBugColor(glyphGrey);

    const QString sheet = QStringLiteral(
        "\n    TicketCreator { background-color: %3; border: 0px solid transparent; }"
        "\n    TicketCreator QFrame#commentEditorReplyFrame { background-color: white; }"
        "\n    TicketCreator QFrame#commentEditorFrame { background-color: white; border-radius: "
        "%4px; border: %5px solid %6; }"
        "\n    TicketCreator QWidget#TicketCreatorControlsWidget { background-color: %7; "
        "border-bottom-right-radius: %4;"
        "\n    border-bottom-left-radius: %4 }"
        "\n    TicketCreator QWidget#commentEditorAttachmentsWidget { background-color: "
        "transparent; border-top-right-radius: %4;"
        "\n    border-top-left-radius: %4 }"
        "\n"
        "\n    TicketCreator QPushButton#sendTicketCommentButton { background: %8; color: white; "
        "border-radius: %4px; border-width: 0px;"
        "\n    border-color: transparent; padding-top: %2px; padding-bottom: %2px;"
        "\n    padding-left: %1px; padding-right: %1px;"
        "\n    }");
    setStyleSheet(sheet.arg(QString::number(uiMetric(26)), QStringLiteral("0"),
                            QStringLiteral("transparent"),
                            QString::number(uiMetric(1) + uiMetric(4)),
                            QString::number(qMax(uiMetric(1), 1)), QStringLiteral("#dbdbdb"),
                            QColor(0xfa, 0xfa, 0xfa).name(), QColor(0x38, 0x6a, 0xb3).name()));

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 30));
    shadow->setBlurRadius(uiMetric(7));
    setGraphicsEffect(shadow);

    // The least text height: four short lines, measured once.
    m_textEdit->document()->setPlainText(QStringLiteral("j\nj\nj\nj\n"));
    m_textEdit->document()->setPageSize(QSizeF(-1, -1));
    m_baseTextHeight = int(m_textEdit->document()->size().height());
    m_textEdit->setMinimumTextHeight(m_baseTextHeight);
    m_textEdit->setMaximumTextHeight(qMin(maximumHeight(), CommentTextEdit::noHeightBound));
    m_textEdit->clearAll();
    m_minimumFormHeight =
        m_baseTextHeight + 4 * uiMetric(5) + uiMetric(40) + uiMetric(76) + iconButtonSize;
    connect(m_textEdit, &CommentTextEdit::heightChanged, this, &TicketCreator::adjustHeight);
    adjustHeight(0);
    m_subjectEdit->setFocus(Qt::OtherFocusReason);
}

TicketCreator::~TicketCreator()
{
    if (m_pending) {
        m_pending->disconnect(this);
        m_pending->deleteLater();
    }
}

void TicketCreator::buildLayout()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusProxy(m_textEdit);

    m_headerRow->setObjectName(QStringLiteral("HeaderControlsWidget"));
    m_headerRow->setCursor(Qt::ArrowCursor);
    auto *header = new QHBoxLayout(m_headerRow);
    const int headerPad = uiMetric(5) - uiMetric(1);
    header->setContentsMargins(0, headerPad, uiMetric(12), headerPad);
    for (QWidget *w :
         {static_cast<QWidget *>(m_manageTagsButton), static_cast<QWidget *>(m_logoLabel),
          static_cast<QWidget *>(m_addTagButton), static_cast<QWidget *>(m_tagChip)})
        header->addWidget(w);
    header->addWidget(m_subjectEdit, 1);
    header->addWidget(m_bugToggle);
    header->addWidget(m_priorityChooser);
    header->addSpacing(uiMetric(30));

    auto *separatorRow = new QHBoxLayout;
    separatorRow->setContentsMargins(uiMetric(32), 0, uiMetric(32), 0);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::Box);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    separator->setLineWidth(1);
    separatorRow->addWidget(separator, 1);

    m_attachmentsArea->setObjectName(QStringLiteral("commentEditorAttachmentsWidget"));
    m_attachmentsLayout->setSpacing(0);
    m_attachmentsLayout->setContentsMargins(uiMetric(6), 0, 0, 0);
    m_attachmentsArea->hide();

    // Text row: a press anywhere beside the input gives it the focus.
    QWidget *wrapper = inputWrapper();
    auto *textRow = new QHBoxLayout(wrapper);
    textRow->setContentsMargins(uiMetric(4), uiMetric(12), uiMetric(32), 0);
    textRow->addSpacing(uiMetric(32));
    textRow->addWidget(m_textEdit);

    m_controlsRow->setObjectName(QStringLiteral("TicketCreatorControlsWidget"));
    m_controlsRow->setCursor(Qt::ArrowCursor);
    auto *controls = new QHBoxLayout(m_controlsRow);
    controls->setContentsMargins(0, uiMetric(5), uiMetric(12), uiMetric(5));
    controls->addSpacing(uiMetric(32));
    controls->addWidget(m_micLabel);
    controls->addWidget(m_attachButton);
    controls->addWidget(m_lineLabel);
    controls->addWidget(m_spinner);
    controls->addStretch(1);
    controls->addWidget(m_sendButton);

    auto *controlsColumn = new QVBoxLayout;
    controlsColumn->setSpacing(0);
    controlsColumn->setContentsMargins(0, 0, 0, 0);
    controlsColumn->addStretch();
    controlsColumn->addWidget(m_controlsRow);
    auto *body = new QVBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(wrapper);
    body->addLayout(controlsColumn);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("commentEditorFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_headerRow);
    frameLayout->addLayout(separatorRow);
    frameLayout->addWidget(m_attachmentsArea);
    frameLayout->addLayout(body);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, uiMetric(22), 0, uiMetric(22));
    main->addWidget(frame);
}

void TicketCreator::setUpInheritedControls()
{
    setUpControls(tr("Create"));
    connect(m_sendButton, &QPushButton::clicked, this, &TicketCreator::onSend);
    const qreal ratio = devicePixelRatioF();
    const int indicatorSide = qRound(m_micLabel->sizeHint().width() / 3 * ratio);
    const QPixmap indicator(QStringLiteral(":/assets/images/indicator.svg"));
    if (!indicator.isNull()) {
        m_indicatorPicture = indicator.scaled(indicatorSide, indicatorSide, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
        m_indicatorPicture.setDevicePixelRatio(ratio);
    }

    // The form has no reply mode.
    for (QWidget *w :
         {static_cast<QWidget *>(m_replyAuthorLabel), static_cast<QWidget *>(m_replyTextLabel),
          static_cast<QWidget *>(m_replyPictureLabel), static_cast<QWidget *>(m_replyCloseButton),
          static_cast<QWidget *>(m_replyIconButton)}) {
        w->hide();
        w->setEnabled(false);
    }
    m_replyTextLabel->setStyleSheet(QStringLiteral(".ElidedLabel { color: %1; }").arg("grey"));

    m_textEdit->setHint(QString(), 0, QColor());
    connect(m_textEdit, &QTextEdit::textChanged, this, &BaseEditor::updateControlsState);
    connect(m_textEdit, &QTextEdit::textChanged, this, &BaseEditor::sendUserTyping);
    connect(m_textEdit, &CommentTextEdit::editFinished, this, &TicketCreator::onSend);
    connect(m_textEdit, &CommentTextEdit::backTabPressed, this,
            [this] { m_subjectEdit->setFocus(Qt::BacktabFocusReason); });
    if (Settings *settings = Globals::instance()->settings())
        setSendActionKeySequence(settings->sendCommentKeySequence());
}

void TicketCreator::adjustHeight(int textHeight)
{
    m_attachmentsArea->adjustSize();
    const int attachments = m_attachmentsArea->isVisibleTo(this) ? m_attachmentsArea->height() : 0;
    setHeightChangePending(true);
    const int m = m_minimumFormHeight;
    setFixedHeight(
        qMax(m, attachments + qMax(textHeight, m_baseTextHeight) + m - m_baseTextHeight));
}

void TicketCreator::showEvent(QShowEvent *event)
{
    BaseEditor::showEvent(event);
    emit visibleChanged();
}

void TicketCreator::hideEvent(QHideEvent *event)
{
    BaseEditor::hideEvent(event);
    emit visibleChanged();
}

void TicketCreator::setProjectId(int projectId)
{
    if (projectId != m_projectId)
        clearData();
    QObject::disconnect(logoFollowConnection());
    m_projectId = projectId;
    Project *project = Globals::instance()->projectById(projectId);
    if (!project) {
        m_logoLabel->hide();
        m_logoLabel->setEnabled(false);
        return;
    }
    m_logoLabel->setEnabled(true);
    m_logoLabel->show();
    const qreal ratio = devicePixelRatioF();
    drawLogo(project, ratio);
    logoFollowConnection() = connect(project, &EntityBase::dataUpdated, this,
                                     [this, project, ratio] { drawLogo(project, ratio); });
}

void TicketCreator::drawLogo(Project *project, qreal ratio)
{
    const int side = qRound(iconButtonSize * ratio);
    const QSize size(side, side);
    QPixmap logo =
        project->logo().isNull()
            ? PixmapUtils::initialsLogo(project->name(), Qt::white, QColor(0xed, 0x87, 0x4f), size,
                                        true, 0, 0, QStringLiteral("Sans Serif"))
            : PixmapUtils::roundedLogo(project->logo(), size, true);
    logo.setDevicePixelRatio(ratio);
    m_logoLabel->setFixedSize(iconButtonSize, iconButtonSize);
    m_logoLabel->setPixmap(logo);
}

void TicketCreator::clearData()
{
    clear();
    clearReplyComment();
    m_subjectEdit->clear();
    m_textEdit->clearAll();
    setBugColor(glyphGrey);
    m_isBug = false;
    resetPriority();
}

void TicketCreator::resetPriority()
{
    m_priorityChooser->setDropCurrentIndex(defaultPriorityIndex);
    m_priorityChooser->setCurrentIndex(defaultPriorityIndex);
}

void TicketCreator::setBugColor(QColor color)
{
    m_bugColor = color;
    const QSize size(iconGlyphSize, iconGlyphSize);
    const QPixmap icon = PixmapUtils::rotatedBugIcon(QChar(ushort(bugGlyph)), size, color, 90, 0,
                                                     m_bugToggle->devicePixelRatioF());
    m_bugToggle->setPixmaps(icon, icon);
}

void TicketCreator::toggleBug()
{
    setBugColor(m_isBug ? glyphGrey : bugOnColor);
    m_isBug = !m_isBug;
}

bool TicketCreator::uploadsComplete() const
{
    if (m_uploadsRunning > 0 || m_textEdit->runningUploads() > 0)
        return false;
    for (const AttachmentInfo &info : m_textEdit->attachments()) {
        if (info.id == -1 || info.fileUrl.isEmpty())
            return false;
    }
    return true;
}

int TicketCreator::chosenTagId() const
{
    if (!m_tagChip->isVisibleTo(this) || m_categoryNames.size() != m_categoryIds.size())
        return -1;
    const int at = m_categoryNames.indexOf(m_tagChip->text());
    return at < 0 ? -1 : m_categoryIds.at(at);
}

void TicketCreator::setSending(bool sending)
{
    m_subjectEdit->setReadOnly(sending);
    m_textEdit->setReadOnly(sending);
}

void TicketCreator::onSend()
{
    m_textEdit->setFocus(Qt::OtherFocusReason);
    // One ticket per press: nothing more goes out until the service answered.
    if (m_pending)
        return;
    SocketIO *socket = Globals::instance()->socket();
    if (!socket || !socket->isConnected())
        return;
    if (!uploadsComplete())
        return;
    QString attachments;
    if (!attachmentHtml(&attachments))
        return;
    if (m_textEdit->toPlainText().isEmpty() && attachments.isEmpty())
        return;
    QString html = m_textEdit->toCommentHtml();
    html.replace(QLatin1String("</body>"), attachments + QLatin1String("</body>"));
    html.replace(QLatin1String("<div><hr /></div>"),
                 QLatin1String("<div contenteditable=\"false\"><hr /></div>"));

    auto *request = new PostTicketsAPI();
    m_pending = request;
    const int draft = m_draftGeneration;
    connect(request, &BaseAPI::finished, this, [this, request, draft] {
        // A reply that names no ticket created none.
        const int id = request->createdId();
        sendingEnded(id != -1, id, draft);
    });
    connect(request, &BaseAPI::error, this, [this, draft] { sendingEnded(false, -1, draft); });
    SyncButton::watchApi(m_spinner, request);
    setSending(true);

    const int tagId = chosenTagId();
    const int weight = highestPriorityWeight - m_priorityChooser->currentIndex();
    enqueueApiRequest<PostTicketsAPI, int, QString, QString, int, bool, int>(
        request, m_projectId, m_subjectEdit->text(), html, weight, m_isBug, tagId);
}

void TicketCreator::sendingEnded(bool success, int createdId, int draft)
{
    PostTicketsAPI *request = m_pending.data();
    m_pending.clear();
    if (request) {
        request->disconnect(this);
        request->deleteLater();
    }
    setSending(false);
    if (!success) {
        showStatus(tr("Network connection failed. Try again later."), 4000);
        return;
    }
    // The draft sent goes; one begun after it was thrown away (another project) stays.
    if (draft == m_draftGeneration) {
        clearData();
        clearTagChip();
    }
    emit goToTicket(createdId);
}
