// The priority drop-down of the comments page's ticket header.
#include "browser/mainform.h"

#include "api/enqueueapirequest.h"
#include "api/ticketchangepriorityapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "model/ticket.h"
#include "widgets/clickablelabel.h"
#include "widgets/comboboxticketproperty.h"
#include "widgets/dropproperty.h"

#include <QDebug>
#include <QStackedWidget>

namespace {

constexpr int highestWeight = 29;
constexpr int weightOffset = 21; // weight - offset is the priority index

} // namespace

DropProperty *MainForm::priorityDrop() const
{
    return m_priorityDrop;
}

void MainForm::onPriorityClicked()
{
    // A second click on the label closes the drop-down.
    if (m_priorityDrop && m_priorityDrop->isVisible()) {
        m_priorityDrop->close();
        return;
    }
    auto *drop = new DropProperty(this);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    drop->setModel(new ComboBoxTicketProperty(drop));
    drop->setItemHeight(uiMetric(30));
    drop->setCurrentRow(m_priorityRow);
    const int width = drop->textWidth(QStringLiteral("________________________ALT+8")) +
                      uiMetric(12) + uiMetric(20);
    connect(drop, &DropBase::currentIndexChanged, this, &MainForm::onPriorityChosen);
    m_priorityDrop = drop;
    // The list's shadow margin puts its visible right edge on the label's right edge and its
    // top on the label's bottom.
    const QPoint corner = ui->priorityLabel->mapToGlobal(
        QPoint(ui->priorityLabel->width(), ui->priorityLabel->height()));
    const int margin = uiMetric(17);
    drop->showDrop(QPoint(corner.x() + margin - width, corner.y() - margin), width, false);
}

void MainForm::onPriorityChosen(int row)
{
    if (m_priorityDrop)
        m_priorityDrop->close();
    if (row < 0 || row >= ComboBoxTicketProperty::priorityCount)
        return;
    if (m_openedTicketId <= 0 || !Globals::instance()->ticketById(m_openedTicketId))
        return;
    const int id = m_openedTicketId;
    const int weight = highestWeight - row;
    auto *api = new TicketChangePriorityAPI(this);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &BaseAPI::finished, this, [this, api, id, weight] {
        api->deleteLater();
        // A late answer for a ticket left meanwhile leaves the header and the list alone.
        if (!isShownTicket(id) ||
            ui->ticketsStackedWidget->currentWidget() != ui->ticketCommentsPage)
            return;
        // The service's answer wins over the weight sent.
        const int index = api->priority();
        showPriority(index >= 1 && index <= ComboBoxTicketProperty::priorityCount
                         ? index
                         : weight - weightOffset);
        qDebug() << "TicketChangePriorityAPI::updateTicket";
        if (m_replacedTicketFilter == -1) {
            m_ticketToOpen = m_openedTicketId;
            updateTickets();
        } else if (api->ticket() && api->ticket()->id() == id) {
            auto *copy = new Ticket(this);
            copy->fromVariantMap(api->ticket()->toVariantMap());
            findPagesByTicket(copy);
        }
    });
    enqueueApiRequest(api, id, weight);
}
