#include "browser/mainform.h"

#include "api/enqueueapirequest.h"
#include "api/socketio.h"
#include "api/ticketcategoryapi.h"
#include "api/ticketchangebugapi.h"
#include "api/ticketchangepriorityapi.h"
#include "api/ticketchangestaredapi.h"
#include "api/ticketsapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "editors/managecategories.h"
#include "editors/managecategoriesview.h"
#include "editors/taglabel.h"
#include "editors/ticketcreator.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "taskbar/currenttaskbar.h"
#include "tracking/task.h"
#include "widgets/clickablelabel.h"
#include "widgets/fontello.h"
#include "widgets/pixmaputils.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>

// The ticket header of the comments page and the project's categories.

namespace {

const QColor starColor(196, 69, 18);
const QColor offColor(0xc8, 0xc9, 0xc9);
const QColor tagGlyphColor(0x58, 0x58, 0x58);

constexpr int lowestWeight = 22;
constexpr int priorityCount = 8;

int headerIconSide()
{
    return uiMetric(30);
}

int priorityIconSide()
{
    return uiMetric(20);
}

QString glyph(int code)
{
    return QString(QChar(ushort(code & 0xFFFF)));
}

void setUpGlyphLabel(ClickableLabel *label, int code, const QColor &color, const QColor &hover)
{
    QFont font(QStringLiteral("fontello"));
    font.setPixelSize(uiMetric(20));
    font.setStyleStrategy(QFont::PreferAntialias);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setText(glyph(code));
    label->setBackgroundColor(Qt::transparent);
    label->setHoverBackgroundColor(Qt::transparent);
    label->setTextColor(color);
    label->setHoverTextColor(hover);
    label->setAlignment(Qt::AlignCenter);
}

} // namespace

void MainForm::setUpHeader()
{
    const QSize square(headerIconSide(), headerIconSide());
    setUpGlyphLabel(ui->editTags, 0xE828, tagGlyphColor, tagGlyphColor);
    setUpGlyphLabel(ui->addTag, 0xE86F, tagGlyphColor, tagGlyphColor);
    ui->editTags->hide();
    ui->addTag->hide();
    setUpGlyphLabel(ui->star, Fontello::star_empty, offColor, starColor);
    ui->star->setFixedSize(square);
    for (ClickableLabel *label : {ui->bug, ui->priorityLabel}) {
        label->setFixedSize(square);
        label->setAlignment(Qt::AlignCenter);
        label->setBackgroundColor(Qt::transparent);
        label->setHoverBackgroundColor(Qt::transparent);
    }
    ui->number->setTextFormat(Qt::PlainText);
    ui->number->setBackgroundColor(Qt::transparent);
    ui->number->setHoverBackgroundColor(Qt::transparent);
    ui->projectLogo->setFixedSize(square);
    ui->projectLogo->setAlignment(Qt::AlignCenter);
    ui->projectLogo->setBackgroundColor(Qt::transparent);
    ui->tag->hide();

    connect(ui->star, &ClickableLabel::clicked, this, &MainForm::onStarClicked);
    connect(ui->bug, &ClickableLabel::clicked, this, &MainForm::onBugClicked);
    connect(ui->priorityLabel, &ClickableLabel::clicked, this, &MainForm::onPriorityClicked);
    connect(ui->editTags, &ClickableLabel::clicked, this, &MainForm::onManageCategories);
    setUpTagHeader();
}

void MainForm::fillHeader(const Ticket *ticket)
{
    const Project *project = Globals::instance()->projectById(ticket->idProject());
    if (project) {
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(uiMetric(26) * ratio);
        QPixmap logo = project->logo().isNull()
                           ? PixmapUtils::initialsLogo(project->name(), Qt::white,
                                                       QColor(0xed, 0x87, 0x4f), QSize(side, side),
                                                       true, 0, 0, QStringLiteral("Sans Serif"))
                           : PixmapUtils::roundedLogo(project->logo(), QSize(side, side), true);
        logo.setDevicePixelRatio(ratio);
        ui->projectLogo->setPixmaps(logo, logo);
    }
    ui->projectLogo->setVisible(project != nullptr);

    ui->number->setText(QString::number(ticket->number()));
    fillHeaderTagAndName(ticket);
    showStar(ticket->isStarred());
    showBug(ticket->isBug());

    int index = ticket->priorityIndex();
    if (index < 1 || index > priorityCount) {
        qWarning().noquote() << QStringLiteral("something is off with ticket %1 priority... %2")
                                    .arg(ticket->number())
                                    .arg(index);
        index = qBound(1, index, priorityCount);
    }
    showPriority(index);
}

void MainForm::setHeaderRights()
{
    const bool owner = Globals::instance()->options()->user()->isOwner();
    ui->tag->setEnabled(owner);
    ui->bug->setEnabled(owner);
    ui->priorityLabel->setEnabled(owner);
    ui->ticketNameLabel->setReadOnly(!owner);
    ui->star->setEnabled(true);
}

void MainForm::showStar(bool starred)
{
    ui->star->setText(glyph(starred ? Fontello::star : Fontello::star_empty));
    ui->star->setTextColor(starred ? starColor : offColor);
}

void MainForm::showBug(bool isBug)
{
    const qreal ratio = devicePixelRatioF();
    const QSize size(priorityIconSide(), priorityIconSide());
    const QPixmap icon = PixmapUtils::rotatedBugIcon(QChar(ushort(Fontello::bug & 0xFFFF)), size,
                                                     isBug ? starColor : offColor, 0, 0, ratio);
    ui->bug->setPixmaps(icon, icon);
}

void MainForm::showPriority(int index)
{
    m_priorityRow = priorityCount - index;
    const QPixmap icon =
        PixmapUtils::svgIcon(QStringLiteral(":/assets/images/priorities/%1.svg").arg(index),
                             QSize(priorityIconSide(), priorityIconSide()), 0, devicePixelRatioF());
    ui->priorityLabel->setPixmaps(icon, icon);
}

void MainForm::onStarClicked()
{
    const Ticket *ticket = Globals::instance()->ticketById(m_openedTicketId);
    if (m_openedTicketId <= 0 || !ticket)
        return;
    const int id = m_openedTicketId;
    auto *api = new TicketChangeStaredAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, id] {
        api->deleteLater();
        // A late answer for a ticket left meanwhile leaves the header alone.
        if (!isShownTicket(id) ||
            ui->ticketsStackedWidget->currentWidget() != ui->ticketCommentsPage)
            return;
        showStar(api->isStarred());
        if (api->ticket() && api->ticket()->id() == id) {
            qDebug() << "TicketChangeStaredAPI::updateTicket";
            // The starred order of the list changes.
            auto *copy = new Ticket(this);
            copy->fromVariantMap(api->ticket()->toVariantMap());
            findPagesByTicket(copy);
        }
    });
    enqueueApiRequest(api, id, !ticket->isStarred());
}

void MainForm::onBugClicked()
{
    const Ticket *ticket = Globals::instance()->ticketById(m_openedTicketId);
    if (m_openedTicketId <= 0 || !ticket)
        return;
    const int id = m_openedTicketId;
    auto *api = new TicketChangeBugAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, id] {
        api->deleteLater();
        if (isShownTicket(id))
            showBug(api->isBug());
        // Only the task of this very ticket takes its mark.
        const Task *task = m_currentTaskBar->currentTask();
        if (task && task->ticketId() == id)
            m_currentTaskBar->setBug(api->isBug());
    });
    enqueueApiRequest(api, id, !ticket->isBug());
}

// Alt+1 ... Alt+8 set the priority; only owners may change it.
bool MainForm::onPriorityKey(QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_1 ||
        key->key() > Qt::Key_1 + priorityCount - 1)
        return false;
    if (!ui->priorityLabel->isVisible() || !ui->priorityLabel->isEnabled())
        return false;
    const int digit = key->key() - Qt::Key_0;
    m_priorityRow = priorityCount - digit;
    if (m_openedTicketId <= 0 || !Globals::instance()->ticketById(m_openedTicketId))
        return true;
    const int id = m_openedTicketId;
    const int weight = lowestWeight - 1 + digit;
    auto *api = new TicketChangePriorityAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    // The header follows the answer; the list and the page stay as they are (re-entering
    // the page would drop what the composer holds).
    connect(api, &BaseAPI::finished, this, [this, api, id, weight] {
        api->deleteLater();
        if (!isShownTicket(id))
            return;
        // The service's answer wins over the weight sent.
        const int index = api->priority();
        showPriority(index >= 1 && index <= priorityCount ? index : weight - lowestWeight + 1);
    });
    enqueueApiRequest(api, id, weight);
    return true;
}

int MainForm::categoryProjectId() const
{
    return m_currentProjectId >= 0 ? m_currentProjectId : m_openedTicketProjectId;
}

void MainForm::onUpdateCategory(int suggested)
{
    const int project = categoryProjectId();
    if (project < 0)
        return;
    const int serial = ++m_categoryRequestSerial;
    if (!suggested)
        m_ownCategoryRequestSerial = serial;
    auto *api = new TicketCategoryAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, project, suggested, serial] {
        api->deleteLater();
        // The lists belong to the project asked for now.
        if (categoryProjectId() != project)
            return;
        // Only the user's own tags are offered for tickets; suggested ones go to the
        // panel alone. An answer overtaken by a newer request of its kind is dropped.
        if (!suggested && serial == m_ownCategoryRequestSerial) {
            const QStringList names = api->names();
            if (names != m_categoryNames)
                ui->ticketNameLabel->setCompletions(names);
            m_categoryNames = names;
            m_categoryIds = api->ids();
            m_categoryUseCounts = api->useCounts();
            if (TicketCreator *creator = ticketCreator())
                creator->setCategories(m_categoryNames, m_categoryIds);
        }
        ManageCategories *panel = ui->manageCategories;
        if (serial == m_categoryRequestSerial &&
            ui->ticketsStackedWidget->currentWidget() == ui->manageCategoriesPage &&
            panel->m_showSuggested == bool(suggested))
            panel->setCategories(api->names(), api->useCounts(), api->ids());
    });
    enqueueApiRequest(api, project, suggested);
}

void MainForm::onManageCategories()
{
    ManageCategories *panel = ui->manageCategories;
    // The page opens on the user's own tags.
    if (panel->m_showSuggested)
        panel->reset();
    panel->setCategories(m_categoryNames, m_categoryUseCounts, m_categoryIds);
    ui->ticketsStackedWidget->setCurrentWidget(ui->manageCategoriesPage);
    // Its Escape keys reach the page only while the focus is on it.
    panel->view()->setFocus();
}

void MainForm::onReturnFromManageCategories(int id)
{
    if (ui->ticketsStackedWidget->currentWidget() == ui->manageCategoriesPage) {
        ui->manageCategories->reset();
        onLeaveTicketComments();
        return;
    }
    if (id == -1 || id != m_currentProjectId) {
        if (!isTimerRunning())
            Globals::instance()->hideTimerFloatingPanel();
    } else if (m_ticketsApi->currentPage() != 1) {
        m_ticketsApi->requestFirstPage();
    }
}
