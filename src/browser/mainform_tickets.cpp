#include "browser/mainform.h"

#include "api/enqueueapirequest.h"
#include "api/ticketinfoapi.h"
#include "api/ticketsapi.h"
#include "api/ticketspagefinderapi.h"
#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "browser/ticketitemdelegate.h"
#include "browser/ticketsmodel.h"
#include "kits/qtawesome.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "taskbar/currenttaskbar.h"
#include "tracking/task.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/hoveringlistview.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QWindow>

// Ticket queries, filters, keyword search and paging.

namespace {

constexpr int magnifierGlyph = 0xF002;
constexpr int crossGlyph = 0xF00D;

// The new-events count last seen, for the whole process.
int s_lastEventCount = 0;

Sortings ticketSortings()
{
    return {QStringLiteral("-is_unread"), QStringLiteral("-is_starred"),
            QStringLiteral("-priority_weight"), QStringLiteral("-dta_last_event")};
}

// Quotes make digits a keyword rather than a ticket number.
bool isQuoted(const QString &text)
{
    if (text.size() < 2)
        return false;
    const QChar first = text.front();
    return (first == QLatin1Char('\'') || first == QLatin1Char('"')) && text.back() == first;
}

QString withoutQuotes(const QString &text)
{
    return isQuoted(text) ? text.mid(1, text.size() - 2) : text;
}

} // namespace

void MainForm::setUpTicketQueryConnections()
{
    ui->messageLabel->setTextFormat(Qt::PlainText);
    connect(ui->keywordLineEdit, &QLineEdit::returnPressed, this, &MainForm::updateSearch);
    connect(ui->keywordSearchLabel, &ClickableLabel::clicked, this,
            &MainForm::keywordSearchToggled);
    connect(ui->ticketFilter, &ComboBox::activated, this, &MainForm::onFiltersChanged);
    connect(ui->assigneeFilter, &ComboBox::activated, this, &MainForm::onFiltersChanged);
    connect(m_ticketsApi, &BaseAPI::finished, this, &MainForm::onTicketsLoaded);
    connect(m_ticketsApi, &BaseAPI::error, this, [this](BaseAPI *api) {
        if (api->isConnectionError())
            leaveKeywordSearch();
    });
    connect(m_ticketInfoApi, &BaseAPI::finished, this, &MainForm::onTicketInfoLoaded);
    connect(m_ticketInfoApi, &BaseAPI::error, this, [this] {
        m_openedTicketId = -2;
        showNoTicketFoundMessage(m_ticketInfoApi->number());
    });
    connect(m_ticketsModel, &QAbstractItemModel::modelReset, this,
            &MainForm::showNoTicketsFoundMessage);
    connect(m_ticketsModel, &QAbstractItemModel::rowsInserted, this,
            &MainForm::showNoTicketsFoundMessage);
}

void MainForm::setUpTaskBarTicketConnections()
{
    if (!m_currentTaskBar)
        return;
    connect(m_currentTaskBar, &CurrentTaskBar::searchTicket, this, &MainForm::searchTicketByNumber);
    connect(m_currentTaskBar, &CurrentTaskBar::currentTaskChanged, this,
            &MainForm::selectTicketByCurrentTask);
    connect(m_currentTaskBar, &CurrentTaskBar::enterTicket, this, [this](Ticket *ticket) {
        if (ticket)
            onEnterTicketComments(ticket);
    });
}

void MainForm::filterModeFilters(Filters &filters) const
{
    filters.clear();
    const int state = ui->ticketFilter->currentIndex();
    if (state == 1)
        filters.insert(QStringLiteral("is_open"), QStringLiteral("1"));
    else if (state == 2)
        filters.insert(QStringLiteral("is_open"), QStringLiteral("0"));
    if (ui->assigneeFilter->currentIndex() == 1)
        filters.insert(QStringLiteral("id_assigned_user"),
                       QString::number(Globals::instance()->options()->user()->id()));
    if (m_projects->currentId() >= 0)
        filters.insert(QStringLiteral("id_project"), QString::number(m_projects->currentId()));
}

// Only the newest query waits; the key travels with the call so that its reply is
// stored under the selection that asked for it. The query in flight answers an equal one.
void MainForm::sendTicketsQuery(const Filters &filters, const Sortings &sortings,
                                const QString &cacheKey)
{
    m_ticketsApi->clearQueue();
    if (m_ticketsApi->isBusyForCurrentCompany() && m_ticketsApi->filters() == filters &&
        m_ticketsApi->sort() == sortings && m_ticketsQueryKey == cacheKey)
        return;
    auto send = [this, filters, sortings, cacheKey] {
        m_ticketsQueryKey = cacheKey;
        m_ticketsApi->setParams(filters, sortings);
        m_ticketsApi->sendRequest();
    };
    if (m_ticketsApi->isBusy()) {
        qDebug() << m_ticketsApi->metaObject()->className() << "is busy, queueing api call...";
        m_ticketsApi->queueCall(send);
        return;
    }
    send();
}

void MainForm::updateTickets()
{
    if (m_listReadsHeld)
        return;
    if (m_searchMode != 0) {
        updateSearch();
        return;
    }
    Filters filters;
    filterModeFilters(filters);
    m_ticketsModel->setSearchText(withoutQuotes(ui->keywordLineEdit->text()));
    // The reply is stored for the project the query filters on: during a company switch
    // the project list already names the new company's project before the page does.
    const int project = filters.contains(QStringLiteral("id_project"))
                            ? filters.value(QStringLiteral("id_project")).toInt()
                            : m_currentProjectId;
    sendTicketsQuery(filters, ticketSortings(), ticketsCacheKey(project));
}

void MainForm::findPageTickets(Filters &filters, Sortings &sortings)
{
    filters.clear();
    sortings.clear();
    if (m_searchMode != 0) {
        qWarning() << "findPageTickets::updateSearch";
        updateSearch();
        return;
    }
    filterModeFilters(filters);
    sortings = ticketSortings();
}

void MainForm::updateSearch()
{
    const QString text = ui->keywordLineEdit->text();
    const bool quoted = isQuoted(text);
    bool isNumber = false;
    // Beyond the int range the digits are searched as text.
    const int number = text.toInt(&isNumber, 10);
    if (isNumber && !quoted) {
        enqueueApiRequest(m_ticketInfoApi, number);
        return;
    }
    Filters filters;
    if (m_projects->currentId() >= 0)
        filters.insert(QStringLiteral("id_project"), QString::number(m_projects->currentId()));
    const QString keyword = withoutQuotes(text);
    m_ticketsModel->setSearchText(keyword);
    filters.insert(QStringLiteral("keyword"), keyword);
    sendTicketsQuery(filters, ticketSortings(), QString());
}

void MainForm::updateCounts(int count)
{
    if (count == s_lastEventCount)
        return;
    s_lastEventCount = count;
    updateTickets();
}

void MainForm::onFiltersChanged()
{
    saveFilterSelection();
    switchTicketsCache();
    updateTickets();
}

void MainForm::keywordSearchToggled()
{
    if (m_searchMode == 0) {
        m_searchMode = 1;
    } else {
        m_searchMode = 0;
        loadCachedTickets();
        updateTickets();
    }
    updateFiltersPage();
}

void MainForm::leaveKeywordSearch()
{
    if (m_searchMode == 0)
        return;
    m_searchMode = 0;
    updateFiltersPage();
}

void MainForm::updateFiltersPage()
{
    int glyph = magnifierGlyph;
    if (m_searchMode == 0) {
        ui->filtersStackedWidget->setCurrentWidget(ui->filtersPage);
        ui->keywordLineEdit->clear();
        m_ticketsModel->setSearchText(QString());
    } else {
        ui->filtersStackedWidget->setCurrentWidget(ui->keywordSearchPage);
        ui->keywordLineEdit->setFocus();
        glyph = crossGlyph;
    }
    const qreal ratio = devicePixelRatioF();
    const int side = qRound(roundIconSize / 2.0);
    QPixmap icon = Globals::instance()->awesome()->icon(glyph).pixmap(
        QSize(qRound(side * ratio), qRound(side * ratio)));
    icon.setDevicePixelRatio(ratio);
    ui->keywordSearchLabel->setCircleBackgroundPixmap(icon, QSize(side, side));

    QWidget *mainWindow = Globals::instance()->mainWindow();
    QWindow *window = mainWindow ? mainWindow->windowHandle() : nullptr;
    const double scale = window ? screenScaleFactor(window->screen()) : 1.0;
    qInfo() << "MainForm::updateFiltersPage mwScreenScale" << scale << "dpr" << ratio << "iconSize"
            << side;
}

void MainForm::showTicketListMessage(QString msg)
{
    ui->messageLabel->setText(msg);
}

void MainForm::showNoTicketFoundMessage(int ticketNumber)
{
    showTicketListMessage(tr("Ticket with number %1 does not exist.").arg(ticketNumber));
}

void MainForm::showNoTicketsFoundMessage()
{
    m_ticketsDelegate->clearCaches();
    if (m_currentTaskBar)
        m_currentTaskBar->setSelectedTicketId(-1);
    showTicketListMessage(m_tickets->count() == 0 ? tr("No tickets found") : QString());
}

void MainForm::setCurrentTicketInGui(int id)
{
    const int oldId = m_tickets->currentId();
    const int oldIndex = oldId == -1 ? -1 : m_tickets->indexOf(oldId);
    const int newIndex = id == -1 ? -1 : m_tickets->indexOf(id);
    m_tickets->setCurrentId(newIndex >= 0 ? id : -1);
    bool changed = false;
    for (int index : {oldIndex, newIndex}) {
        if (index < 0)
            continue;
        m_ticketsDelegate->invalidateRow(index + TicketsModel::fixedRows);
        changed = true;
    }
    // The rows are drawn anew with the next paint of the list, if it shows: finding
    // their places here would draw them at once (opening a ticket waited on it).
    if (changed)
        ui->ticketsListView->viewport()->update();
}

void MainForm::selectTicketByCurrentTask()
{
    if (!m_currentTaskBar)
        return;
    Task *task = m_currentTaskBar->currentTask();
    setCurrentTicketInGui(task ? task->ticketId() : -1);
}

void MainForm::onTicketsLoaded()
{
    selectTicketByCurrentTask();
    // The cache steps have settled which list the collection holds (a reply for a
    // selection left meanwhile was stored and replaced by the shown one's).
    m_tickets->setCacheKey(m_ticketsListKey);
    if (!m_ticketsListKey.isEmpty())
        saveTicketsCache();
    emit ticketsLoaded();
    openOrSearchTicketToOpen();
}

void MainForm::setTicketToOpen(int id)
{
    endPageSearch(false);
    m_ticketToOpen = id;
}

// A search whose page turns out not to hold the ticket is not repeated: the list
// changed meanwhile, and searching again could go on for ever.
void MainForm::openOrSearchTicketToOpen()
{
    if (m_ticketToOpen == -1)
        return;
    if (auto *ticket = qobject_cast<Ticket *>(m_tickets->entityById(m_ticketToOpen))) {
        endPageSearch(true);
        onEnterTicketComments(ticket);
        return;
    }
    if (m_pageSearchTicket != m_ticketToOpen) {
        startPageSearch();
        return;
    }
    if (m_pageFinder)
        return; // its answer brings the page
    qInfo() << "MainForm: ticket" << m_ticketToOpen << "is not on the page the search named";
    endPageSearch(true);
}

void MainForm::startPageSearch()
{
    Filters filters;
    Sortings sortings;
    findPageTickets(filters, sortings);
    auto *finder = new TicketsPageFinderAPI(this);
    m_pageFinder = finder;
    m_pageSearchTicket = m_ticketToOpen;
    auto lastPage = QSharedPointer<int>::create(0);
    connect(finder, &BaseAPI::finished, this, [this, finder, filters, sortings, lastPage] {
        onPageFinderFinished(finder, filters, sortings, lastPage.data());
    });
    connect(finder, &BaseAPI::error, this, [this, finder] {
        finder->deleteLater();
        if (finder == m_pageFinder)
            endPageSearch(true);
    });
    connect(finder, &BaseAPI::authenticationError, finder, &QObject::deleteLater);
    enqueueApiRequest(finder, filters, sortings, m_ticketToOpen);
}

void MainForm::onPageFinderFinished(TicketsPageFinderAPI *finder, const Filters &filters,
                                    const Sortings &sortings, int *lastPage)
{
    if (finder != m_pageFinder || finder->ticketId() != m_ticketToOpen) {
        finder->deleteLater();
        return;
    }
    if (finder->isFound()) {
        const int page = finder->foundPage();
        qInfo() << "TicketsPageFinderAPI::finded: page" << page + 1
                << "currentpage:" << finder->currentPage();
        finder->deleteLater();
        m_pageFinder = nullptr;
        // The page counts only in the list it was found in.
        if (m_ticketsApi->filters() != filters || m_ticketsApi->sort() != sortings) {
            qInfo() << "MainForm: the ticket list changed during the page search";
            endPageSearch(true);
            return;
        }
        m_ticketsApi->clearQueue();
        m_ticketsApi->setCurrentPage(qMax(page + 1, 0));
        m_ticketsApi->sendRequest();
        return;
    }
    // A service whose pages do not move on ends the search too.
    const int current = finder->currentPage();
    if (finder->hasMore() && current > *lastPage) {
        *lastPage = current;
        qInfo() << "TicketsPageFinderAPI::hasMorePage";
        finder->requestNextPage();
        return;
    }
    qInfo() << "TicketsPageFinderAPI::NoPage";
    finder->deleteLater();
    endPageSearch(true);
}

void MainForm::endPageSearch(bool giveUp)
{
    if (m_pageFinder) {
        m_pageFinder->disconnect(this);
        m_pageFinder->deleteLater();
    }
    m_pageFinder = nullptr;
    m_pageSearchTicket = -1;
    if (giveUp)
        m_ticketToOpen = -1;
}

void MainForm::onTicketInfoLoaded()
{
    ui->messageLabel->clear();
    Ticket *found = m_ticketInfoApi->ticket();
    // A reply without a ticket is no ticket: the filters and project stay.
    if (found->id() < 1) {
        m_openedTicketId = -2;
        showNoTicketFoundMessage(m_ticketInfoApi->number());
        return;
    }
    auto *ticket = new Ticket(this);
    ticket->fromVariantMap(found->toVariantMap());
    findPagesByTicket(ticket);
}

void MainForm::findPagesByTicket(Ticket *ticket)
{
    qInfo() << "MainForm::findPagesByTicket";
    leaveKeywordSearch();
    const int state = ui->ticketFilter->currentIndex();
    if (state == 1 && !ticket->isOpen()) {
        m_replacedTicketFilter = 1;
        ui->ticketFilter->setCurrentIndex(2);
    } else if (state == 2 && ticket->isOpen()) {
        m_replacedTicketFilter = 2;
        ui->ticketFilter->setCurrentIndex(1);
    }
    if (ui->assigneeFilter->currentIndex() != 0 &&
        ticket->idAssignedUser() != Globals::instance()->options()->user()->id())
        ui->assigneeFilter->setCurrentIndex(0);
    const int project = m_projects->currentId();
    if (project >= 0 && project != ticket->idProject()) {
        setCurrentProject(ticket->idProject());
        updateTicketCreatorProject();
        m_companyJustSelected = false;
    }
    setTicketToOpen(ticket->id());
    updateTickets();
    delete ticket;
}

void MainForm::searchTicketByNumber(int ticketNumber)
{
    auto *api = new TicketInfoAPI(this);
    connect(api, &BaseAPI::finished, this, [this, api, ticketNumber] {
        api->deleteLater();
        ui->messageLabel->clear();
        // A reply without a ticket moves nothing.
        if (api->ticket()->id() < 1) {
            showNoTicketFoundMessage(ticketNumber);
            return;
        }
        auto *ticket = new Ticket(this);
        ticket->fromVariantMap(api->ticket()->toVariantMap());
        if (ticket->idProject() != m_currentProjectId) {
            qInfo() << "CurrentTaskBar::searchTicket" << ticket->idProject();
            setCurrentProject(ticket->idProject());
            updateTicketCreatorProject();
            m_companyJustSelected = false;
        }
        qInfo() << "CurrentTaskBar::searchTicket::findPagesByTicket";
        findPagesByTicket(ticket);
    });
    connect(api, &BaseAPI::error, this, [this, api, ticketNumber] {
        showNoTicketFoundMessage(ticketNumber);
        api->deleteLater();
    });
    connect(api, &BaseAPI::authenticationError, api, &QObject::deleteLater);
    enqueueApiRequest(api, ticketNumber);
}
