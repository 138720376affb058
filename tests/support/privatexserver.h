#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// An X server of a test's own (Xvfb with one screen of the given size and any further server
// options, on the first free display number from 300), for tests that take a server away or
// need one of their own. Stopped when the object goes.
class PrivateXServer
{
public:
    explicit PrivateXServer(const QSize &screen = QSize(1024, 768),
                            const QStringList &options = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts the server and waits until it answers; false when none could start.
    bool start();
    // ":N" of the running server.
    QString display() const { return m_display; }
    QSize screenSize() const { return m_screen; }
    // Ends the server at once, as a crash of it would.
    void kill();

private:
    QSize m_screen;
    QStringList m_options;
    QProcess m_process;
    QString m_display;
};
