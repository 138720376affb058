#include "browser/mainform.h"

// What the page keeps in the user's cache for the next start.

void MainForm::loadCaches() {}
void MainForm::saveAllCaches() {}
