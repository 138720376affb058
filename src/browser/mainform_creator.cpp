#include "browser/mainform.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "browser/ticketitemdelegate.h"
#include "browser/ticketsmodel.h"
#include "editors/ticketcreator.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/hoveringlistview.h"

#include <QLabel>
#include <QScrollBar>

// The new-ticket form laid over the ticket list's first row: its room in the list, the
// project it writes into, the ticket it created and its status line.

void MainForm::setUpTicketCreator()
{
    HoveringListView *list = ui->ticketsListView;
    auto *creator = new TicketCreator(list->viewport());
    creator->setFixedWidth(contentWidth);
    Globals::instance()->setTicketCreator(creator);
    creator->hide();

    connect(creator, &BaseEditor::resizedwindow, this, &MainForm::onTicketCreatorResized);
    connect(creator, &TicketCreator::visibleChanged, this, &MainForm::remeasureTicketCreatorRow);
    connect(creator, &TicketCreator::goToTicket, this, [this](int id) {
        setTicketToOpen(id);
        updateTickets();
    });
    // The list's message line carries the form's short states.
    connect(creator, &BaseEditor::statusShowed, this, [this](const QString &status) {
        if (m_creatorStatus.isEmpty())
            m_messageBeforeCreatorStatus = ui->messageLabel->text();
        m_creatorStatus = status;
        ui->messageLabel->setText(status);
    });
    connect(creator, &BaseEditor::statusCleared, this, [this] {
        if (m_creatorStatus.isEmpty())
            return;
        if (ui->messageLabel->text() == m_creatorStatus)
            ui->messageLabel->setText(m_messageBeforeCreatorStatus);
        m_creatorStatus.clear();
        m_messageBeforeCreatorStatus.clear();
    });
}

TicketCreator *MainForm::ticketCreator() const
{
    return qobject_cast<TicketCreator *>(Globals::instance()->ticketCreator());
}

void MainForm::remeasureTicketCreatorRow()
{
    emit m_ticketsDelegate->sizeHintChanged(m_ticketsModel->index(0, 0));
}

void MainForm::onTicketCreatorResized()
{
    remeasureTicketCreatorRow();
    TicketCreator *creator = ticketCreator();
    if (!creator)
        return;
    HoveringListView *list = ui->ticketsListView;
    // A form taller than the list shows its bottom; a shorter one the whole first row.
    if (list->height() - 9 > creator->height())
        list->scrollTo(m_ticketsModel->index(0, 0), QAbstractItemView::EnsureVisible);
    else
        list->verticalScrollBar()->setValue(creator->height() - list->viewport()->height());
}

void MainForm::updateTicketCreatorProject()
{
    TicketCreator *creator = ticketCreator();
    if (!creator)
        return;
    int project = m_projects->currentId();
    if (project < 0 && m_tickets->count() > 0) {
        auto *first = qobject_cast<Ticket *>(m_tickets->entities().first());
        project = first ? first->idProject() : -1;
        if (project < 0)
            return;
    }
    if (!m_projects->entityById(project))
        return;
    bool visible = m_currentProjectId >= 0;
    if (m_companyJustSelected)
        visible = Globals::instance()->options()->user()->isOwner() && m_currentProjectId >= 0;
    creator->setVisible(visible);
    creator->setProjectId(project);
}
