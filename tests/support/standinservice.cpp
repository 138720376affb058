#include "standinservice.h"

#include "processrunner.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace {
QJsonObject headersToJson(const StandInService::Headers &headers)
{
    QJsonObject o;
    for (const auto &h : headers)
        o.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    return o;
}
} // namespace

StandInService::Reply StandInService::Reply::withJson(int status, const QJsonValue &json,
                                                      const Headers &headers)
{
    Reply r;
    r.status = status;
    r.json = json;
    r.headers = headers;
    return r;
}

StandInService::Reply StandInService::Reply::late(int delayMs, const QString &company)
{
    Reply r;
    r.world = true;
    r.delayMs = delayMs;
    r.company = company;
    return r;
}

StandInService::Reply StandInService::Reply::pagedList(const QString &key, const QJsonArray &list)
{
    Reply r = withJson(200, QJsonObject{{key, list}});
    r.paged = key;
    return r;
}

StandInService::Reply StandInService::Reply::pagedWithoutEndList(const QString &key,
                                                                 const QJsonArray &list)
{
    Reply r = pagedList(key, list);
    r.pagedWithoutEnd = true;
    return r;
}

StandInService::Reply StandInService::Reply::withPreset(const QString &name)
{
    Reply r;
    r.preset = name;
    return r;
}

StandInService::Reply StandInService::Reply::withBody(int status, const QByteArray &body,
                                                      const Headers &headers)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    return r;
}

bool StandInService::Received::hasHeader(const QByteArray &name) const
{
    for (const auto &h : rawHeaders)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray StandInService::Received::header(const QByteArray &name) const
{
    for (const auto &h : rawHeaders)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QJsonObject StandInService::Received::json() const
{
    return QJsonDocument::fromJson(body).object();
}

StandInService::~StandInService()
{
    stop();
}

bool StandInService::start(Transport transport, const QString &certFile, const QString &keyFile,
                           QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    stop();
    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty())
        return fail("node not found");
    const QString dir = QStringLiteral(TAVO_TEST_SUPPORT_DIR) + "/service";
    QStringList args{dir + "/server.js", "--data-dir", m_dataDir.path()};
    m_tls = transport == Transport::Tls;
    if (m_tls)
        args << "--tls-cert" << certFile << "--tls-key" << keyFile;
    if (m_fixedPort > 0)
        args << "--port" << QString::number(m_fixedPort);
    if (m_demo)
        args << "--demo";
    m_process.setWorkingDirectory(m_dataDir.path());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(node, args);
    // Waits for readiness only: a slow start under load takes longer, a failed one ends at
    // once (the process exits), so the wait is generous and grows with the time scale.
    if (!m_process.waitForStarted(scaledMs(10000)))
        return fail("node did not start");
    QByteArray out;
    QDeadlineTimer deadline(scaledMs(30000));
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("CONTROL "))
                m_controlPort = line.mid(8).toInt();
            else if (line.startsWith("LISTENING ")) {
                m_port = line.mid(10).toInt();
                return m_port > 0 && m_controlPort > 0 ? true : fail("bad port lines");
            }
        }
        if (m_process.state() != QProcess::Running)
            break;
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    stop();
    return fail("stand-in did not start (its messages are on stderr)");
}

void StandInService::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the service ends when its stdin closes
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    m_port = m_controlPort = 0;
}

bool StandInService::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString StandInService::origin() const
{
    return QString("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(m_port);
}

QString StandInService::apiBaseUrl() const
{
    return origin() + apiPrefix();
}

int StandInService::request(const QByteArray &method, const QString &path, const QByteArray &body,
                            QByteArray *replyBody)
{
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, quint16(m_controlPort));
    if (!sock.waitForConnected(scaledMs(5000)))
        return -1;
    QByteArray req =
        method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
        "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    sock.write(req);
    if (!sock.waitForBytesWritten(scaledMs(5000)))
        return -1;
    QByteArray all;
    QDeadlineTimer deadline(scaledMs(10000));
    while (sock.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        sock.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        all += sock.readAll();
    }
    all += sock.readAll();
    const int sep = all.indexOf("\r\n\r\n");
    if (sep < 0)
        return -1;
    const QList<QByteArray> status = all.left(all.indexOf("\r\n")).split(' ');
    if (replyBody)
        *replyBody = all.mid(sep + 4);
    return status.size() > 1 ? status.at(1).toInt() : -1;
}

int StandInService::control(const QByteArray &method, const QString &path, const QJsonValue &body,
                            QJsonValue *reply)
{
    QByteArray data;
    if (body.isObject())
        data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    QByteArray out;
    const int status = request(method, path, data, &out);
    if (reply) {
        const QJsonDocument doc = QJsonDocument::fromJson(out);
        *reply = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    return status;
}

bool StandInService::script(const QByteArray &method, const QString &apiPath, const Reply &reply)
{
    QJsonObject s{{"method", QString::fromLatin1(method)},
                  {"path", apiPrefix() + apiPath},
                  {"status", reply.status},
                  {"headers", headersToJson(reply.headers)}};
    if (!reply.json.isUndefined())
        s.insert("json", reply.json);
    else
        s.insert("bodyBase64", QString::fromLatin1(reply.body.toBase64()));
    if (reply.fillBytes >= 0)
        s.insert("fillBytes", double(reply.fillBytes));
    if (reply.delayMs > 0)
        s.insert("delayMs", reply.delayMs);
    if (reply.silent)
        s.insert("silent", true);
    if (reply.destroy)
        s.insert("destroy", true);
    if (reply.trickleBytes >= 0)
        s.insert("trickle", QJsonObject{{"bytes", double(reply.trickleBytes)},
                                        {"durationMs", reply.trickleMs},
                                        {"chunks", reply.trickleChunks}});
    if (reply.stallAfterBytes >= 0)
        s.insert("stallAfterBytes", double(reply.stallAfterBytes));
    if (reply.times > 0)
        s.insert("times", reply.times);
    if (!reply.preset.isEmpty())
        s.insert("preset", reply.preset);
    if (reply.world)
        s.insert("world", true);
    if (!reply.company.isEmpty())
        s.insert("company", reply.company);
    if (!reply.paged.isEmpty())
        s.insert("paged", reply.paged);
    if (reply.pagedWithoutEnd)
        s.insert("pagedWithoutEnd", true);
    return control("POST", "/__control/script", s) == 200;
}

int StandInService::insertUnder(const QByteArray &method, const QString &apiPath, int parentId,
                                const QJsonObject &item)
{
    QJsonValue reply;
    const int status = control("POST", "/__control/paged/insert",
                               QJsonObject{{"method", QString::fromLatin1(method)},
                                           {"path", apiPrefix() + apiPath},
                                           {"after", parentId},
                                           {"item", item}},
                               &reply);
    return status == 200 ? reply.toObject().value("placed").toInt(-1) : -1;
}

bool StandInService::reset()
{
    return control("POST", "/__control/reset") == 200;
}

QList<StandInService::Received> StandInService::received()
{
    QList<Received> list;
    QJsonValue v;
    if (control("GET", "/__control/log", QJsonValue(), &v) != 200)
        return list;
    for (const QJsonValue &e : v.toObject().value("requests").toArray()) {
        const QJsonObject o = e.toObject();
        Received r;
        r.method = o.value("method").toString().toLatin1();
        r.path = o.value("path").toString();
        r.apiPath = r.path.startsWith(apiPrefix()) ? r.path.mid(apiPrefix().size()) : r.path;
        r.query = QUrlQuery(o.value("query").toString());
        for (const QJsonValue &q : o.value("queryItems").toArray())
            r.queryItems.append({q.toArray().at(0).toString(), q.toArray().at(1).toString()});
        r.inFlight = o.value("inFlight").toInt();
        r.brokenOff = o.value("brokenOff").toBool();
        r.at = qint64(o.value("time").toDouble());
        for (const QJsonValue &h : o.value("rawHeaders").toArray()) {
            const QJsonArray pair = h.toArray();
            r.rawHeaders.append({pair.at(0).toString().toLatin1(), pair.at(1).toString().toUtf8()});
        }
        r.body = QByteArray::fromBase64(o.value("bodyBase64").toString().toLatin1());
        for (const QJsonValue &pv : o.value("parts").toArray()) {
            const QJsonObject p = pv.toObject();
            Part part{p.value("name").toString(),
                      p.value("filename").toString(),
                      p.value("contentType").toString(),
                      QByteArray::fromBase64(p.value("base64").toString().toLatin1()),
                      {},
                      {}};
            for (const QJsonValue &h : p.value("headerNames").toArray())
                part.headerNames.append(h.toString());
            for (const QJsonValue &n : p.value("params").toArray())
                part.params.append(n.toString());
            r.parts.append(part);
        }
        list.append(r);
    }
    return list;
}

QList<StandInService::Received> StandInService::received(const QByteArray &method,
                                                         const QString &apiPath)
{
    QList<Received> list;
    for (const Received &r : received())
        if (r.method == method && r.apiPath == apiPath)
            list.append(r);
    return list;
}

QJsonObject StandInService::askLike(const Received &like, const QString &apiPath,
                                    const QUrlQuery &query) const
{
    QUrl url(apiBaseUrl() + apiPath);
    url.setQuery(query);
    QNetworkRequest request(url);
    for (const auto &h : like.rawHeaders) {
        const QByteArray name = h.first.toLower();
        if (name == "authorization" || name == "client-company")
            request.setRawHeader(h.first, h.second);
    }
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return json;
}
