#include "browser/mainform.h"

// Stand-ins for the cache steps the ticket queries call; the cache's own file
// replaces them.

void MainForm::saveFilterSelection() {}
void MainForm::switchTicketsCache() {}
void MainForm::loadCachedTickets() {}
void MainForm::saveTicketsCache() {}
