#pragma once

#include <QIcon>
#include <QPixmap>
#include <QVector>

// The pictures of the tray icon and the window icon: the program's logo, with the
// count of unread events and failed hotkeys drawn as a round badge. Needs no widget.
class TrayBadge
{
public:
    static constexpr int largestCount = 99;
    static constexpr int plainSize = 48;
    static constexpr int windowIconSize = 96;

    // The sizes the tray may ask for, each drawn with its own badge.
    static const QVector<int> &traySizes();

    // The badge's number: events plus failed hotkeys, at most largestCount.
    static int count(int notifications, int failedHotkeys);

    // The base image's 48-pixel picture at device pixel ratio 1.
    static QPixmap plainPixmap(const QIcon &base);
    static QPixmap trayPixmap(const QIcon &base, int size, int count);
    static QIcon trayIcon(const QIcon &base, int count);
    static QPixmap windowPixmap(const QIcon &icon, int count);

    // What the tray and the window show for one state of the window.
    struct Picture
    {
        bool badged = false;
        // The window icon goes back to the plain logo (a badge was shown before).
        bool resetWindowIcon = false;
        QIcon tray;
        // Set when badged.
        QPixmap window;
    };
    static Picture picture(const QIcon &logo, const QIcon &working, bool timerRunning,
                           int notifications, int failedHotkeys, bool blinkOn);
};
