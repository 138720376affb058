#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

// Pointer and keys of the tag widget tests, sent by xdotool to the private X server.
namespace TagTestKit {

// Metric N = N pixels (15-pixel base font) at 100 %.
void setUp();
bool xdotool(const QStringList &args);
bool moveTo(const QWidget *widget, QPoint local);
// Moves the pointer to a corner of the screen, off every test window.
bool moveAway();
bool clickAt(const QWidget *widget, QPoint local, int button = 1);
bool key(const QString &name);
bool type(const QString &text);
// Shows the window, makes it active and waits until it is.
bool showActive(QWidget *window);

} // namespace TagTestKit
