#include "app/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

Autostart::Autostart(QObject *parent) : QObject(parent) {}

QString Autostart::appName() const
{
    return QCoreApplication::applicationName();
}

QString Autostart::folder()
{
    return QDir::homePath() + QStringLiteral("/.config/autostart/");
}

QString Autostart::quoteExecArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg)
        needsQuotes = needsQuotes || reserved.contains(c);

    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = arg;
    }
    // A literal percent sign is doubled; then the value is escaped as a desktop file string.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return quoted;
}

QString Autostart::execCommand() const
{
    return quoteExecArgument(QCoreApplication::applicationFilePath()) +
           QStringLiteral(" --autostart");
}

void Autostart::setAutostart(bool enabled)
{
    const QString dir = folder();
    const QString entry = dir + appName() + QStringLiteral("_app.desktop");
    QFile::remove(entry);
    QFile::remove(dir + appName() + QStringLiteral(".desktop"));
    if (!enabled)
        return;
    if (!QDir().mkpath(dir))
        return;
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QString name = appName();
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), " ");
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Exec=%1\n"
                                        "Type=Application\n"
                                        "Name=%2\n")
                             .arg(execCommand(), name);
    file.write(text.toUtf8());
    file.commit();
}
