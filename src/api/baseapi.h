#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSharedPointer>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// One call of the service's REST API. Request classes derive from a method base
// (GetAPI, PostAPI, PutAPI, DeleteWithBodyAPI, PostMultiPartAPI) and supply the
// request, the body and the reply parser. The object carries one reply at a time;
// further calls wait in its queue (enqueueApiRequest).
class BaseAPI : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 8000;

    explicit BaseAPI(QObject *parent = nullptr);
    ~BaseAPI() override;

    virtual QNetworkRequest createRequest() = 0;
    virtual void parseHeaders(QNetworkReply *reply);
    virtual void parseReply(const QByteArray &body) = 0;
    virtual void parseError(const QByteArray &body);
    virtual void setHeaders(QNetworkRequest &request);
    virtual QNetworkReply *sendNetworkRequest() = 0;
    virtual void sendRequest();

    void abort();

    bool isBusy() const { return m_busy; }
    // A successful reply is still being read (busy until it is).
    bool isParsing() const { return m_parsing; }
    // The company (its uid, the "Client-Company" header) the call in flight, or the
    // last one, was sent for.
    QString sentCompanyUid() const { return m_sentCompanyUid; }
    // A call is in flight for the company now chosen, in the session now signed in.
    bool isBusyForCurrentCompany() const;
    // Ends the call in flight and drops the queued ones, reporting nothing: for an owner
    // whose session has ended.
    void dropCalls();
    int statusCode() const { return m_statusCode; }
    int networkError() const { return m_networkError; }
    int errorCode() const { return m_errorCode; }
    QString errorName() const { return m_errorName; }
    QString errorMessage() const { return m_errorMessage; }
    // A lost connection rather than a refusal by the service.
    bool isConnectionError() const;

    // Silence (no upload or download progress) after which a call is aborted.
    int timeoutInterval() const { return m_timeoutMs; }
    void setTimeoutInterval(int ms) { m_timeoutMs = ms; }
    // The interval new objects start with.
    static void setDefaultTimeoutInterval(int ms);
    static int defaultTimeoutInterval();

    // Used by enqueueApiRequest.
    void queueCall(std::function<void()> call) { m_queue.append(std::move(call)); }
    int queuedCalls() const { return m_queue.size(); }
    // Drops the calls still waiting; the reply in flight goes on.
    void clearQueue() { m_queue.clear(); }

    // The process-wide network access manager; releaseNetworkManager() lets it go
    // (at shutdown, before the application object is destroyed).
    static QSharedPointer<QNetworkAccessManager> sharedNetworkManager();
    static void releaseNetworkManager();

    // The URL of a path template such as "%1/auth/login".
    static QUrl apiUrl(const QString &pathTemplate);
    // A URL fit for the log: query items that carry credentials are cut.
    static QString loggableUrl(const QUrl &url);
    // True when a body holds a "password" member (or, when it is not JSON, the word).
    static bool holdsPassword(const QByteArray &body);

    // "Timetracker-App-Ver": major * 1000000 + minor * 1000 + micro.
    static QByteArray versionHeader(const QVersionNumber &version);
    // Seconds from `localUtc` to the server time in a "Company-Current-Date" value;
    // false when the value is missing or does not parse.
    static bool serverTimeDifference(const QByteArray &value, const QDateTime &localUtc,
                                     int *seconds);

public slots:
    // enqueueApiRequest on this object, without parameters; nothing when a call already
    // waits in the queue, or when the call in flight reads the same address for the same
    // company.
    void enqueue();
    // The same ask, for data the service changed since the call in flight was sent: that
    // call may not show the change, so this one goes after it, never joining it; nothing
    // when a call already waits in the queue (it goes after the change too).
    void refresh();

signals:
    void started();
    void finished();
    void error(BaseAPI *api);
    void sslError(BaseAPI *api);
    void authenticationError();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);

protected:
    void timerEvent(QTimerEvent *event) override;

    QNetworkAccessManager *networkManager();
    void resetError();
    void setStatusCode(int code) { m_statusCode = code; }
    void setErrorMessage(const QString &message) { m_errorMessage = message; }
    void runNextQueuedCall();
    // For the sign-in request: a 401 there is a wrong password, not an ended session.
    void keepSessionOnAuthenticationError();
    // A class whose reply takes long to read may read it later, off the GUI thread or in
    // steps: it answers true and calls replyParsed when done. The object stays busy until
    // then; finished follows, then the next queued call. abort, a new send or the object's
    // end drop the reading (cancelParse), and replyParsed is then not called.
    virtual bool parseReplyLater(const QByteArray &body);
    virtual void cancelParse();
    void replyParsed();

private slots:
    void onSslErrors(const QList<QSslError> &errors);
    void restartTimeoutTimer();

private:
    void attachReply(QNetworkReply *reply);
    void abortReply();
    void dropParse();
    void onReplyError(QNetworkReply *reply);
    void handleFailure(QNetworkReply *reply);
    void onReplyFinished(QNetworkReply *reply);
    static bool isSuccessStatus(const QVariant &status);

    int m_statusCode = -1;
    int m_networkError = 0;
    int m_errorCode = 0;
    QString m_errorName;
    QString m_errorMessage;
    bool m_busy = false;
    QNetworkReply *m_reply = nullptr;
    QBasicTimer m_timeoutTimer;
    QSharedPointer<QNetworkAccessManager> m_manager;
    QList<std::function<void()>> m_queue;
    int m_timeoutMs;
    QMetaObject::Connection m_signOutConnection;
    QNetworkReply *m_failedReply = nullptr; // the reply whose failure has been reported
    quint64 m_sends = 0;
    // A successful reply is being read (parseReplyLater).
    bool m_parsing = false;
    QString m_sentCompanyUid;
    QString m_sentToken;
};
