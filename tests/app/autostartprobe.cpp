// Without arguments: writes the autostart entry for this executable. With "--autostart"
// (as the desktop starts it): writes its arguments to "autostarted.txt" in HOME.
#include "app/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        Autostart().setAutostart(true);
        return 0;
    }
    QFile out(QDir::homePath() + QStringLiteral("/autostarted.txt"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(args.join(QLatin1Char('\n')).toUtf8());
    return 0;
}
