#include "browser/mainform.h"

#include "browser/mainformui.h"

// The ticket header of the comments page and the project's categories.

void MainForm::setUpHeader() {}
void MainForm::onUpdateCategory(int) {}
void MainForm::onManageCategories() {}
void MainForm::onReturnFromManageCategories(int) {}
