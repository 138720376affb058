#include "tagtestkit.h"

#include "app/uimetrics.h"

#include <QCoreApplication>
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

bool moveTo(const QWidget *widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

bool moveAway()
{
    return xdotool({"mousemove", "--sync", "1", "1"});
}

bool clickAt(const QWidget *widget, QPoint local, int button)
{
    return moveTo(widget, local) && xdotool({"click", QString::number(button)});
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
