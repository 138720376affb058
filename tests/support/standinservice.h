#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>

// The stand-in service (tests/support/service/server.js) run as a child
// process on 127.0.0.1; its messages go to this process's stderr. Control
// calls block (no event loop runs inside them).
class StandInService
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // One scripted reply; see the top of server.js for the meaning of each field.
    struct Reply
    {
        int status = 200;
        Headers headers;
        QByteArray body;
        QJsonValue json = QJsonValue::Undefined; // wins over body when set
        qint64 fillBytes = -1;                   // body of N bytes "x"
        int delayMs = 0;                         // before the headers
        bool silent = false;                     // never answer
        bool destroy = false;                    // drop the connection
        qint64 trickleBytes = -1;                // headers at once, then N bytes...
        int trickleMs = 0;                       // ...spread over this time
        int trickleChunks = 0;
        qint64 stallAfterBytes = -1; // headers and N bytes, then silence
        int times = -1;              // -1: every request
        QString preset;              // a ready reply of server.js (PRESETS)
        bool world = false;          // the reply without a script, after delayMs
        QString company;             // only for requests with this Client-Company
        QString paged;               // a list member of json, served page by page
        // With paged: one more page named each time, a page past the end the last again.
        bool pagedWithoutEnd = false;

        static Reply withJson(int status, const QJsonValue &json, const Headers &headers = {});
        static Reply withBody(int status, const QByteArray &body, const Headers &headers = {});
        static Reply withPreset(const QString &name);
        // The reply the service gives without a script, `delayMs` late.
        static Reply late(int delayMs, const QString &company = QString());
        // {key: list}, answered a page at a time as the query asks, with the paging
        // headers the service sends with its lists.
        static Reply pagedList(const QString &key, const QJsonArray &list);
        // The same from a service that always names one more page and answers a page past
        // the list's end with its last page.
        static Reply pagedWithoutEndList(const QString &key, const QJsonArray &list);
    };

    struct Part
    {
        QString name;
        QString filename;
        QString contentType;
        QByteArray data;
        QStringList headerNames; // lower case, in order; a line without ':' as it came
        QStringList params;      // Content-Disposition parameter names, in order
    };

    // One request the service received.
    struct Received
    {
        QByteArray method;
        QString path;    // full path, "/v2/auth/login"
        QString apiPath; // without the API prefix, "/auth/login"
        QUrlQuery query;
        QList<QPair<QString, QString>> queryItems; // as the service decodes them, in order
        int inFlight = 0;       // open API requests when it arrived, itself included
        bool brokenOff = false; // the client left before the reply was complete
        qint64 at = 0;          // arrival, ms since the epoch (the service's clock)
        Headers rawHeaders;     // names as sent
        QByteArray body;
        QList<Part> parts;

        bool hasHeader(const QByteArray &name) const;
        QByteArray header(const QByteArray &name) const; // case-insensitive
        QJsonObject json() const;                        // the body as a JSON object
    };

    enum class Transport
    {
        Plain,
        Tls
    };

    StandInService() = default;
    ~StandInService();
    StandInService(const StandInService &) = delete;
    StandInService &operator=(const StandInService &) = delete;

    // Starts node; for Tls give the server certificate and key files.
    bool start(Transport transport = Transport::Plain, const QString &certFile = QString(),
               const QString &keyFile = QString(), QString *error = nullptr);
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    int controlPort() const { return m_controlPort; }
    QString origin() const;     // "http(s)://127.0.0.1:<port>"
    QString apiBaseUrl() const; // origin() + "/v2"
    static QString apiPrefix() { return QStringLiteral("/v2"); }
    // The answer to a GET of the API path asked with the authorization and company
    // headers of a request the program made (empty when none comes within 10 s).
    QJsonObject askLike(const Received &like, const QString &apiPath, const QUrlQuery &query) const;

    // Scripts the reply of `method` on the API path (without "/v2").
    bool script(const QByteArray &method, const QString &apiPath, const Reply &reply);
    bool reset();
    // Places `item` in the paged lists scripted for the endpoint, held or waiting on their
    // delay, under the element with id `parentId` and its replies, as the service places
    // a reply; the lists cut later pages from then on. The number of lists changed, -1
    // on failure.
    int insertUnder(const QByteArray &method, const QString &apiPath, int parentId,
                    const QJsonObject &item);
    QList<Received> received();
    QList<Received> received(const QByteArray &method, const QString &apiPath);

    // Generic control call for modules of the stand-in (for example
    // "/__control/socket/emit"). Returns the HTTP status (-1 on failure).
    int control(const QByteArray &method, const QString &path,
                const QJsonValue &body = QJsonValue(), QJsonValue *reply = nullptr);

    // The API port of the next starts (0: any free port), so a test can stop
    // the service and start it again where its clients look for it.
    void setFixedPort(int port) { m_fixedPort = port; }
    // Later starts serve the stateful demo world (server.js --demo).
    void setDemo(bool on) { m_demo = on; }

    // Socket half (tests/support/service/socket.js). `toUid` empty: every client.
    bool socketConfig(int pingIntervalMs, int pingTimeoutMs);
    bool socketEmit(const QString &event, const QJsonValue &data = QJsonValue::Undefined,
                    const QString &toUid = QString());
    bool socketRaw(const QString &text, const QString &toUid = QString());
    bool socketDrop();
    bool socketSilence(bool on);
    QJsonObject socketLog(); // {"connections": [...], "events": [...]}

    // Tracking half (tests/support/service/tracking.js). The config switches the
    // ledger on and empties it.
    bool trackingConfig(const QJsonObject &config = QJsonObject());
    // The accepted actions in order of arrival; `counts` gets the whole answer
    // (refused, lost and requests beside the ledger).
    QJsonArray trackingLedger(QJsonObject *counts = nullptr);
    // The kind of each ledger entry ("start", "activity", "stop"...).
    static QStringList kindsOf(const QJsonArray &entries);

private:
    int request(const QByteArray &method, const QString &path, const QByteArray &body,
                QByteArray *replyBody);

    QProcess m_process;
    QTemporaryDir m_dataDir{QDir::tempPath() + "/tavo-standin-XXXXXX"};
    bool m_tls = false;
    int m_port = 0;
    int m_controlPort = 0;
    int m_fixedPort = 0;
    bool m_demo = false;
};
