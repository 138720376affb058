#pragma once

#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QScopedPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One instance per user. The first process takes a lock file in the user's runtime
// folder and listens on a local socket next to it (user access only); later processes
// find the lock taken, are secondary, and may pass a message to the primary.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Mode
    {
        User = 1 << 0,
        System = 1 << 1,
        SecondaryNotification = 1 << 2,
        ExcludeAppVersion = 1 << 3,
        ExcludeAppPath = 1 << 4,
    };
    Q_DECLARE_FLAGS(Options, Mode)

    SingleApplication(int &argc, char **argv, bool allowSecondary = false,
                      Options options = Mode::User, int timeout = 1000,
                      const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const { return m_primary; }
    bool isSecondary() const { return !m_primary; }
    quint32 instanceId() const { return m_instanceId; }

    // Sends a message to the primary instance; false when none took it within the
    // time-out (the constructor's time-out when negative).
    bool sendMessage(const QByteArray &message, int timeout = -1);

    // A secondary process that must carry on (a restart) becomes the primary as soon
    // as the previous one has let the lock go; checked every interval.
    void takeOverWhenFree(int intervalMs = 250);
    // The process that holds the single-instance lock now: this one when primary, 0 when
    // nobody holds it (or its holder cannot be read).
    qint64 primaryProcessId() const;

    // The folder of the lock file and the socket, and the key they are named after.
    QString instanceKey() const { return m_key; }
    QString serverName() const;

    static constexpr int maxMessageSize = 64 * 1024;

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);
    void becamePrimary();

private:
    bool tryBecomePrimary();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    Options m_options;
    int m_timeout;
    bool m_primary = false;
    quint32 m_instanceId = 0;
    quint32 m_nextInstanceId = 1;
    QString m_key;
    QString m_dir;
    QScopedPointer<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QTimer *m_takeOverTimer = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
