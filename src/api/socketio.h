#pragma once

#include <QAbstractSocket>
#include <QJsonObject>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>

class QWebSocket;
class SocketFrame;

// The real-time channel to the service's socket server: socket.io over
// Engine.IO (protocol 3) on one WebSocket. Keeps the connection alive with the
// client's ping, reopens it after errors and lost pings (with a growing delay),
// turns the server's events into signals and sends the client's own events.
class SocketIO : public QObject
{
    Q_OBJECT
public:
    // What the connection is opened with: the access token and the current
    // company's uid.
    struct Credentials
    {
        QString token;
        QString companyUid;
    };
    using CredentialsSource = std::function<Credentials()>;

    explicit SocketIO(QObject *parent = nullptr);
    ~SocketIO() override;

    void sendActivity(bool isActive);
    void sendTyping(int64_t userId, const QString &name, const QString &avatarUrl, int64_t idIssue,
                    const QString &type);
    void sendInstantScreenDone(int64_t idScreen, int64_t idRecipient);
    bool isConnected() const;

    // Where the token and the company uid come from at each opening; by default
    // the session options.
    void setCredentialsSource(CredentialsSource source);
    // The socket server's address ("https://host[:port]"); empty gives the API
    // constant (the built-in address, or "socket_url" of "config.ini").
    void setServerAddress(const QString &address);
    QString serverAddress() const;

    // The address a connection is opened on. Holds the token: never log it.
    QUrl connectionUrl() const;

    // Timing limits: the server's ping interval and time-out are raised to at
    // least minimumPingInterval; failed openings are retried after
    // retryStart ms, doubling up to retryCeiling ms.
    void setMinimumPingInterval(int ms) { m_minimumPingInterval = ms; }
    void setRetryDelays(int startMs, int ceilingMs);
    int pingInterval() const { return m_pingTimer.interval(); }
    int pingTimeout() const { return m_pingTimeoutTimer.interval(); }

public slots:
    void connect();
    void disconnect();
    // The credentials changed (another company): frames of the open connection are
    // ignored from now on, and on the next turn of the event loop it is closed and
    // one is opened with the current credentials. Nothing while no connection is wanted.
    void reconnect();

signals:
    void socketConnected();
    void socketClosed();
    void connectRequested();
    void instantScreenRequested();
    void dashboardEvent();
    void dashboardEventRead();
    void messageRead();
    void chatMessageRead(int64_t channel, int64_t message);
    void newMessage(int64_t channel, int64_t message);
    void newIssueCommentRequested(int64_t idComment, int64_t idIssue, bool isEndList);
    void typingComment(int64_t idIssue, QString name);
    void projectChanged();
    void userActivated();
    void chatChannelChanged();
    void userChangeOnline(int64_t userId, bool isOnline, bool isTimerOnline, QString dtaActivity);
    void chatEditMessage(int64_t channelId, int64_t messageId);
    void socketReconnected();

private slots:
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error, const QString &text);
    void onSslErrors(const QList<QSslError> &errors);
    void onTextMessage(const QString &text);
    void onPingTimer();
    void onPingTimeout();
    void reopen();

private:
    Credentials credentials() const;
    QUrl urlFor(const Credentials &creds) const;
    void sendEvent(const QString &name, const QJsonObject &data);
    void dispatch(const SocketFrame &frame);
    void scheduleRetry();
    void dropSocket(bool graceful);
    void noteClosed();
    QString redacted(QString text) const;

    QWebSocket *m_socket = nullptr;
    QTimer m_pingTimer;
    QTimer m_pingTimeoutTimer;
    QTimer m_retryTimer;
    QTimer m_reopenTimer;
    bool m_disconnectLogged = true;
    bool m_errorLogged = true;
    bool m_wanted = false;

    int m_minimumPingInterval = 1000;
    int m_retryStart = 1000;
    int m_retryCeiling = 30000;
    int m_nextRetry = 1000;

    CredentialsSource m_credentials;
    QString m_serverAddress;
    Credentials m_openedWith;
};
