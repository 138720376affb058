#include "browser/mainform.h"

#include "browser/mainformui.h"

// The comments page of one ticket.

void MainForm::setUpCommentsPage() {}
void MainForm::onEnterTicketComments(const Ticket *) {}
void MainForm::onEnterTicketComments(int) {}
void MainForm::onLeaveTicketComments() {}
void MainForm::updateCommentEditorStatusGeometry() {}
