#pragma once

#include <QImage>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ProgramHome;
class StandInService;

// Runs the real program in a private home against the stand-in on loopback (http and
// ws), with a fake xdg-open first on its PATH, and drives its windows with xdotool.
class ProgramDriver : public QObject
{
    Q_OBJECT
public:
    explicit ProgramDriver(QObject *parent = nullptr);
    ~ProgramDriver() override;

    QString openLog() const { return m_openLog; }

    // Writes config.ini for the service and starts the program as the main process.
    // With a wrapper, that command is started, the program and its arguments after its own.
    QProcess *start(ProgramHome &home, const StandInService &service,
                    const QStringList &args = {"--main-process"}, const QStringList &wrapper = {});
    // The program's visible window named "Tavo…", polled every 20 ms.
    QString windowOf(QProcess *p, int timeoutMs = 15000);
    QString windowOf(qint64 pid, int timeoutMs = 15000);
    static QString xdotool(const QStringList &args);
    static void type(const QString &text);
    static void key(const QString &name);
    static void clickAt(const QString &window, int x, int y);
    // Types the demo account's address and password into the shown sign-in card, once
    // its window has the keyboard focus (keys typed before that are lost).
    static void signInAsDemo(const QString &signInWindow);
    // Whether the window has the X keyboard focus within the (scaled) time; logs when not.
    static bool waitForFocus(const QString &window, int timeoutMs = 10000);
    static QString windowName(const QString &window);
    // A visible window of the program whose name holds the text (its id may change
    // while the program builds its pages), polled every 50 ms; empty when none shows.
    QString windowNamed(QProcess *p, const QString &text, int timeoutMs = 5000);
    QString windowNamed(qint64 pid, const QString &text, int timeoutMs = 5000);
    QImage grab(const QString &window);
    // The program's visible windows, newest last.
    QStringList windowsOf(QProcess *p);
    // A visible window of the program that is not among `known` (a menu that opened),
    // polled every 50 ms; empty when none shows.
    QString newWindowOf(QProcess *p, const QStringList &known, int timeoutMs = 5000);
    // The bounds of the pixels of exactly this colour (an icon of its own colour).
    static QRect colourBounds(const QImage &img, QRgb colour);
    // Entry `wanted` of a drop menu's grab, where entry `marked` shows the highlight
    // (the current choice); the entries are stacked and equally tall. Null when no
    // highlight shows.
    static QRect menuEntry(const QImage &menu, int marked, int wanted);
    // The interface metric of base n from the font size the program logged last.
    static int metric(ProgramHome &home, int n);
    // The first ticket card (a white box at least minHeight tall) below the main page's
    // top bar in a grab of its window; null when none shows.
    static QRect firstCard(const QImage &img, int minHeight);
    // The first ticket card once it stays put over two grabs 300 ms apart (the new-ticket
    // form may still push the list down); null when none settles in time.
    QRect settledFirstCard(const QString &window, int minHeight, int timeoutMs = 10000);
    // Ends the program through a second start with --quit; true only when both ended
    // normally, the program with `expectedCode` (a crash or a sanitizer's report at the end
    // fails). Says how it ended otherwise.
    static bool quit(ProgramHome &home, QProcess *p, int expectedCode = 0);
    // Kills every program this driver started that still runs (after a failed test).
    void killAll();

private:
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_openLog;
};
