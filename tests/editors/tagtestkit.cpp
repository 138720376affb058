#include "tagtestkit.h"

#include "app/uimetrics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <QtTest>

namespace TagTestKit {

void setUp()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

bool xdotool(const QStringList &args)
{
    const bool ok = QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    // Let the X events reach the widgets.
    QCoreApplication::processEvents();
    return ok;
}

// xdotool's --sync waits for the pointer to move: a pointer already there would wait
// forever, so it first steps one pixel aside.
static bool moveToGlobal(QPoint global)
{
    return xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1),
                    "mousemove", "--sync", QString::number(global.x()),
                    QString::number(global.y())});
}

bool moveTo(const QWidget *widget, QPoint local)
{
    return moveToGlobal(widget->mapToGlobal(local));
}

bool moveAway()
{
    return moveToGlobal(QPoint(1, 1));
}

bool clickAt(const QWidget *widget, QPoint local, int button)
{
    // Each click stands alone: one soon after the last would reach the program as the
    // second press of a double click.
    static QElapsedTimer lastClick;
    const qint64 apart = QApplication::doubleClickInterval() + 50;
    if (lastClick.isValid() && lastClick.elapsed() < apart)
        QTest::qWait(int(apart - lastClick.elapsed()));
    const bool clicked = moveTo(widget, local) && xdotool({"click", QString::number(button)});
    lastClick.start();
    return clicked;
}

bool key(const QString &name)
{
    return xdotool({"key", name});
}

bool type(const QString &text)
{
    return xdotool({"type", "--delay", "15", text});
}

bool showActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace TagTestKit
