#include "browser/mainform.h"

#include "api/enqueueapirequest.h"
#include "api/ticketcategorypostapi.h"
#include "api/ticketchangecategoryapi.h"
#include "api/ticketchangenameapi.h"
#include "app/globals.h"
#include "browser/mainformui.h"
#include "editors/customcompliter.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QStackedWidget>

// The tag chip and the name field of the ticket header: renaming, setting and removing
// the ticket's tag, and a new tag made from the typed name.

namespace {

bool isOwner()
{
    return Globals::instance()->options()->user()->isOwner();
}

} // namespace

void MainForm::setUpTagHeader()
{
    TicketNameEditCompleter *name = ui->ticketNameLabel;
    TagLabel *tag = ui->tag;

    // The page takes the focus on clicks; a click on these two, shown only while the name
    // is edited, must leave it in the name field, or they would hide before the release.
    ui->editTags->setFocusProxy(name);
    ui->addTag->setFocusProxy(name);
    connect(ui->addTag, &ClickableLabel::clicked, this, &MainForm::onAddTagClicked);
    connect(name, &QLineEdit::editingFinished, this, &MainForm::onTicketNameEditingFinished);
    connect(name, &QLineEdit::textEdited, this, [this] {
        if (isOwner())
            updateAddTagVisibility();
    });
    connect(name->completer(), QOverload<const QString &>::of(&QCompleter::activated), this,
            &MainForm::onTagPicked);
    connect(tag, &TagLabel::clicked, this, &MainForm::onTagRemoved);
    connect(tag, &TagLabel::mouseLeaved, this, [this] {
        if (!ui->ticketNameLabel->hasFocus() && ui->ticketNameLabel->text().isEmpty())
            ui->tag->hideMarks();
    });

    name->installEventFilter(new EventFilter(this, QEvent::FocusIn, [this](QEvent *) {
        if (!isOwner())
            return false;
        ui->editTags->show();
        ui->projectLogo->hide();
        if (!ui->ticketNameLabel->isPopupVisible())
            ui->number->show();
        updateAddTagVisibility();
        if (ui->ticketNameLabel->text().isEmpty())
            ui->tag->showArrow();
        return false;
    }));
    name->installEventFilter(new EventFilter(this, QEvent::FocusOut, [this](QEvent *) {
        ui->projectLogo->show();
        ui->number->show();
        ui->editTags->hide();
        ui->addTag->hide();
        if (ui->ticketNameLabel->text().isEmpty())
            ui->tag->hideMarks();
        return false;
    }));
    // A removed tag frees the completer for the next one.
    tag->installEventFilter(new EventFilter(this, QEvent::Hide, [this](QEvent *) {
        ui->ticketNameLabel->blockCompletion(false);
        return false;
    }));
}

void MainForm::updateAddTagVisibility()
{
    ui->addTag->setVisible(ui->tag->isHidden() && !ui->ticketNameLabel->isPopupVisible());
}

void MainForm::fillHeaderTagAndName(const Ticket *ticket)
{
    TicketNameEditCompleter *name = ui->ticketNameLabel;
    const QString tag = ticket->tag1();
    ui->tag->setText(tag);
    if (tag.isEmpty()) {
        ui->tag->hide();
        name->setCompletionBlocked(false);
    } else {
        ui->tag->show();
        name->setCompletionBlocked(true);
    }
    name->setInitialText(ticket->name());
    if (ticket->name().isEmpty())
        ui->tag->hideMarks();
    else
        ui->tag->showArrow();
}

// The header shows what the service answered; the list and the composer stay as they are.
void MainForm::refreshTicketHeader(int ticketId)
{
    if (!isShownTicket(ticketId))
        return;
    if (const Ticket *ticket = Globals::instance()->ticketById(ticketId))
        fillHeader(ticket);
}

void MainForm::onTicketNameEditingFinished()
{
    TicketNameEditCompleter *name = ui->ticketNameLabel;
    const QString text = name->text().simplified();
    if (text.isEmpty() || name->isPopupVisible() || !name->isTextChanged() || m_openedTicketId <= 0)
        return;
    const int id = m_openedTicketId;
    // The field keeps the stored name until the service has taken the new one.
    name->restoreText();
    auto *api = new TicketChangeNameAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, id] {
        api->deleteLater();
        if (!api->isSet() && ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage)
            refreshTicketHeader(id);
    });
    enqueueApiRequest(api, id, text);
}

void MainForm::onTagPicked(const QString &text)
{
    // Names may repeat: the position of the cell picked tells which tag it was.
    int index = ui->ticketNameLabel->currentCompletionPosition();
    if (m_categoryNames.value(index) != text || index < 0)
        index = m_categoryNames.indexOf(text);
    if (index >= 0 && index < m_categoryIds.size() && m_openedTicketId > 0)
        sendTicketCategory(m_openedTicketId, m_categoryIds.at(index));
    ui->ticketNameLabel->blockCompletion(true);
}

void MainForm::onTagRemoved()
{
    if (m_openedTicketId > 0)
        sendTicketCategory(m_openedTicketId, -1);
}

void MainForm::sendTicketCategory(int ticketId, int categoryId)
{
    auto *api = new TicketChangeCategoryAPI(this);
    // A refused change shows the ticket's tag as it still is.
    connect(api, &BaseAPI::error, this, [this, api, ticketId] {
        api->deleteLater();
        refreshTicketHeader(ticketId);
    });
    // The chip went at the click: the header shows the ticket's tag as the answer left it.
    connect(api, &BaseAPI::finished, this, [this, api, ticketId] {
        api->deleteLater();
        refreshTicketHeader(ticketId);
    });
    enqueueApiRequest(api, ticketId, categoryId);
}

void MainForm::onAddTagClicked()
{
    if (!isOwner())
        return;
    const int project = categoryProjectId();
    const QString text = ui->ticketNameLabel->text().simplified();
    if (project < 0 || text.isEmpty())
        return;
    const int ticketId = m_openedTicketId;
    // The typed text names the tag, not the ticket.
    ui->ticketNameLabel->restoreText();
    ui->addTag->hide();
    auto *api = new TicketCategoryPostAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, ticketId] {
        api->deleteLater();
        onUpdateCategory(0);
        if (api->categoryId() > 0 && ticketId > 0 && isShownTicket(ticketId))
            sendTicketCategory(ticketId, api->categoryId());
    });
    enqueueApiRequest(api, project, text);
}
