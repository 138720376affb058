#include "kits/singleapplication.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace {

// Every frame starts with this tag, then the sender's pid and the message length
// (big-endian 32-bit each), then the message bytes.
const QByteArray frameTag = QByteArrayLiteral("TAVO1");
constexpr int headerSize = 5 + 4 + 4;

// The user's runtime folder (XDG_RUNTIME_DIR, or a private folder Qt makes for the
// user under the temporary folder), with owner-only access.
QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

SingleApplication::SingleApplication(int &argc, char **argv, bool allowSecondary, Options options,
                                     int timeout, const QString &userData)
    : QApplication(argc, argv), m_options(options), m_timeout(timeout)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    if (!m_options.testFlag(ExcludeAppVersion))
        hash.addData(QCoreApplication::applicationVersion().toUtf8());
    if (!m_options.testFlag(ExcludeAppPath))
        hash.addData(QCoreApplication::applicationFilePath().toUtf8());
    if (!m_options.testFlag(System))
        hash.addData(QByteArray::number(getuid()));
    hash.addData(userData.toUtf8());
    m_key = QString::fromLatin1(hash.result().toHex().left(24));
    m_dir = runtimeFolder();

    m_lock.reset(new QLockFile(m_dir + QStringLiteral("/tavo-%1.lock").arg(m_key)));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale

    // Without secondaries allowed a second process still starts, but stays
    // secondary: the caller decides what to do with it.
    Q_UNUSED(allowSecondary)
    tryBecomePrimary();
}

SingleApplication::~SingleApplication()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleApplication::serverName() const
{
    return m_dir + QStringLiteral("/tavo-%1.sock").arg(m_key);
}

bool SingleApplication::tryBecomePrimary()
{
    if (m_primary)
        return true;
    if (!m_lock->tryLock(0))
        return false;
    // We own the lock, so a socket file left behind belongs to a dead process.
    QLocalServer::removeServer(serverName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName()))
        qWarning() << "SingleApplication: cannot listen on" << serverName()
                   << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);
    m_primary = true;
    m_instanceId = 0;
    return true;
}

void SingleApplication::takeOverWhenFree(int intervalMs)
{
    if (m_primary || m_takeOverTimer)
        return;
    m_takeOverTimer = new QTimer(this);
    m_takeOverTimer->setInterval(intervalMs);
    connect(m_takeOverTimer, &QTimer::timeout, this, [this] {
        if (tryBecomePrimary()) {
            m_takeOverTimer->stop();
            m_takeOverTimer->deleteLater();
            m_takeOverTimer = nullptr;
            emit becamePrimary();
        }
    });
    m_takeOverTimer->start();
}

qint64 SingleApplication::primaryProcessId() const
{
    if (m_primary)
        return QCoreApplication::applicationPid();
    qint64 pid = 0;
    QString host;
    QString name;
    if (!m_lock->getLockInfo(&pid, &host, &name))
        return 0;
    return pid;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout)
{
    if (m_primary || message.size() > maxMessageSize)
        return false;
    if (timeout < 0)
        timeout = m_timeout;
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeout))
        return false;
    QByteArray frame = frameTag;
    char word[4];
    qToBigEndian<quint32>(quint32(QCoreApplication::applicationPid()), word);
    frame.append(word, 4);
    qToBigEndian<quint32>(quint32(message.size()), word);
    frame.append(word, 4);
    frame.append(message);
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        const int left = timeout - int(clock.elapsed());
        if (left <= 0 || !socket.waitForBytesWritten(left))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(qMax(1, timeout - int(clock.elapsed())));
    return true;
}

void SingleApplication::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            onReadyRead(socket);
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // A sender that never finishes its frame is dropped.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleApplication::onReadyRead(QLocalSocket *socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    it->append(socket->readAll());
    QByteArray &buffer = *it;
    if (buffer.size() < headerSize)
        return;
    if (!buffer.startsWith(frameTag)) {
        m_pending.remove(socket);
        socket->abort();
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 9);
    if (length > quint32(maxMessageSize)) {
        m_pending.remove(socket);
        socket->abort();
        return;
    }
    if (buffer.size() < headerSize + int(length))
        return;
    const QByteArray message = buffer.mid(headerSize, int(length));
    m_pending.remove(socket);
    const quint32 id = m_nextInstanceId++;
    if (m_options.testFlag(SecondaryNotification))
        emit instanceStarted();
    emit receivedMessage(id, message);
    socket->disconnectFromServer();
}
