#pragma once

#include <QProcess>
#include <QString>

// An X server of a test's own (Xvfb on the first free display number from 300), for
// tests that take a server away. Stopped when the object goes.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts the server and waits until it answers; false when none could start.
    bool start();
    // ":N" of the running server.
    QString display() const { return m_display; }
    // Ends the server at once, as a crash of it would.
    void kill();

private:
    QProcess m_process;
    QString m_display;
};
