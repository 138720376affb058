#include "browser/mainform.h"

#include "browser/mainformui.h"

// Company and project selection.

void MainForm::setUpCompanyConnections() {}
void MainForm::onProjectPressed(const QModelIndex &) {}
void MainForm::onProjectsLoaded() {}
void MainForm::selectCurrentProjectRow() {}
void MainForm::onProjectLoadedFirstPick() {}
void MainForm::onJoinProjectAcknowledged() {}
void MainForm::updateTicketCreatorProject() {}
void MainForm::onAppInit() {}
void MainForm::updateCompanyChangeIcon() {}
void MainForm::updateProjects() {}
void MainForm::showCompanyChangeWidget() {}
void MainForm::setCurrentCompany(int) {}
void MainForm::setCurrentCompanyInGui(int) {}
void MainForm::setCurrentProject(int) {}
void MainForm::setCurrentProjectInGui(int) {}
