// Stores, reads or removes the access token the way the program does, in the current
// HOME; prints "token=<value>" and "keyring=<0|1>". Logs go to the program's log file.
#include "api/accesstoken.h"
#include "app/logging.h"

#include <QCoreApplication>
#include <QSettings>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QCoreApplication app(argc, argv);
    initLogging();
    AccessToken::setKeyringTimeout(4000);

    const QStringList args = app.arguments().mid(1);
    const QString cmd = args.value(0);
    AccessToken token;
    if (cmd == QLatin1String("set"))
        token.set(args.value(1));
    else if (cmd == QLatin1String("remove"))
        token.remove();
    else if (cmd == QLatin1String("touch")) {
        // Another writer of the settings file, as the rest of the program is.
        QSettings s;
        s.setValue(QStringLiteral("AppSettings/probe"), 1);
        s.sync();
    }
    std::printf("token=%s\nkeyring=%d\n", token.value().toUtf8().constData(),
                token.keyringAvailable() ? 1 : 0);
    shutdownLogging();
    return 0;
}
