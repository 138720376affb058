#pragma once

#include <QObject>
#include <QString>

// The XDG autostart entry (~/.config/autostart/<application name>_app.desktop) that starts
// the program with the desktop session, with the option "--autostart".
class Autostart : public QObject
{
    Q_OBJECT
public:
    explicit Autostart(QObject *parent = nullptr);

    // Removes the current and the older entry; when enabled, writes a new one.
    void setAutostart(bool enabled);

    QString appName() const;
    // The Exec value: the executable, quoted where the desktop entry format requires.
    QString execCommand() const;

    static QString folder();
    // One argument of an Exec line, quoted and escaped as desktop entries want it.
    static QString quoteExecArgument(const QString &arg);
};
