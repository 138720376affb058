#include "browser/mainform.h"

#include "browser/mainformui.h"

// Ticket queries, filters, keyword search and paging.

void MainForm::setUpTicketQueryConnections() {}
void MainForm::updateCounts(int) {}
void MainForm::updateTickets() {}
void MainForm::findPageTickets(Filters &, Sortings &) {}
void MainForm::updateSearch() {}
void MainForm::setCurrentTicketInGui(int) {}
void MainForm::selectTicketByCurrentTask() {}
void MainForm::onFiltersChanged() {}
void MainForm::keywordSearchToggled() {}
void MainForm::updateFiltersPage() {}
void MainForm::showNoTicketsFoundMessage() {}
void MainForm::showNoTicketFoundMessage(int) {}
void MainForm::showTicketListMessage(QString) {}
