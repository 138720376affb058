#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class ProgramDriver;
class ProgramHome;

// The settings page of the real program's main window, found in grabs of the window and
// driven with the mouse and the keyboard as a user would.
class SettingsPageDriver
{
public:
    SettingsPageDriver(ProgramDriver &driver, ProgramHome &home, const QString &mainWindow);

    // Opens the page from the avatar at the foot of the left column; true when its hotkey
    // fields show and stay where they are.
    bool open();
    // The page's hotkey fields once two grabs in a row show the same ones, or none when
    // they do not settle.
    QList<QRect> settledHotkeyFields();

    // The hotkey fields, top to bottom: the white boxes at least `minWidth` wide that
    // stand one above the other with the same place and size.
    static QList<QRect> hotkeyFields(const QImage &img, int minWidth);
    // The ticked boxes and the chosen round buttons (filled in the program's blue) of
    // this size, top to bottom.
    static QList<QRect> filledMarks(const QImage &img, int size);

    // "Show hints about the app", the last box above the hotkeys, when it is ticked.
    QRect tickedHintsBox();
    // Unticks "Show hints about the app" with a click; true once the grab shows it unticked.
    bool untickHints();
    // Chooses the interface size right of the current one (100% → 125% → 150%) with the
    // keyboard and clicks "Apply scale" once it shows.
    bool applyNextScale();

private:
    QImage grab() const;
    int metric(int n) const;

    ProgramDriver &m_driver;
    ProgramHome &m_home;
    QString m_window;
};
