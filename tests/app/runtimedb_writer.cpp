// Writes the restart mark, says "ready", and keeps its connection open until a
// line arrives on standard input.
#include "app/globals.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    Globals *g = Globals::instance();
    if (!g->initRuntimeDb())
        return 2;
    g->setRestart(true);
    std::fputs(g->isRestart() ? "ready\n" : "unset\n", stdout);
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    // "--no-shutdown" leaves the services to the exit of the process.
    if (!app.arguments().contains(QStringLiteral("--no-shutdown"))) {
        g->closeRuntimeDb();
        g->shutdown();
    }
    return 0;
}
