// Asks for the stored interface scale before any application object exists, as the
// start-up does, and prints it.
#include "settings/settings.h"

#include <QCoreApplication>
#include <cstdio>

int main()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    std::printf("%d\n", Settings::savedScaleFactor());
    return 0;
}
