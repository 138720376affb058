#pragma once

#include <QPointer>
#include <QString>

class InfoDialog;
class QWidget;

// Shows `text` in a new message box kept in `open`, unless the box that place showed
// last is still open: then the text is only logged, so one failure repeated quickly
// never stacks boxes.
void showCaptureError(QPointer<InfoDialog> &open, QWidget *parent, const QString &text);

// Brings every capture or recording failure message still open to the front, the newest
// on top and active. False when none is open.
bool raiseCaptureErrors();
