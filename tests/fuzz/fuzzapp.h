#pragma once

// The application a fuzz target needs: a private home, the offscreen platform, no
// session keyring, no log output, and the program's options and settings made once.
#include "api/accesstoken.h"
#include "app/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace FuzzApp {

inline void start(const char *programName)
{
    static QTemporaryDir *home = nullptr;
    if (home)
        return;
    home = new QTemporaryDir(QDir::tempPath() + "/tavo-fuzz-XXXXXX");
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, home->path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No keyring of the session is ever reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavo-bus");
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(programName), nullptr};
    new QGuiApplication(argc, argv);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    qputenv("QT_LOGGING_RULES", "*=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    AccessToken::setKeyringTimeout(50);
    Globals::instance()->options();
    Globals::instance()->settings();
}

} // namespace FuzzApp
