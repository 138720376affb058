#pragma once

#include "api/baseapi.h"
#include "api/deletewithbodyapi.h"
#include "api/getapi.h"
#include "api/postapi.h"
#include "api/postmultipartapi.h"
#include "api/putapi.h"

#include <QHttpMultiPart>
#include <QMutex>
#include <QStringList>
#include <QUrlQuery>

// A measured time, written to stderr for the test's output (never a pass/fail limit:
// a busy machine makes it longer).
void logFigure(const char *what, qint64 ms);

// Every message of the process while it lives, for checks on the log.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg);
    QtMessageHandler m_previous;
};

// Small request classes on each method base, for the framework's tests.
class ProbeGet : public GetAPI
{
    Q_OBJECT
public:
    using GetAPI::GetAPI;
    QString path = "/probe";
    bool paging = true;
    QByteArray lastBody;
    int parsed = 0;
    void setParams(const QString &p) { path = p; }
    QNetworkRequest createRequest() override
    {
        QUrl url = apiUrl("%1" + path);
        if (paging) {
            QUrlQuery q;
            addQueryItems(q);
            url.setQuery(q);
        }
        return QNetworkRequest(url);
    }
    void parseReply(const QByteArray &body) override
    {
        lastBody = body;
        ++parsed;
    }
};

template <typename Base> class ProbeWithBody : public Base
{
public:
    using Base::Base;
    QString path = "/probe";
    QByteArray data;
    QByteArray lastBody;
    void setParams(const QString &p, const QByteArray &d)
    {
        path = p;
        data = d;
    }
    QNetworkRequest createRequest() override
    {
        QNetworkRequest r(BaseAPI::apiUrl("%1" + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return r;
    }
    QByteArray body() override { return data; }
    void parseReply(const QByteArray &body) override { lastBody = body; }
};

class ProbePost : public ProbeWithBody<PostAPI>
{
    Q_OBJECT
public:
    using ProbeWithBody<PostAPI>::ProbeWithBody;
};

class ProbePut : public ProbeWithBody<PutAPI>
{
    Q_OBJECT
public:
    using ProbeWithBody<PutAPI>::ProbeWithBody;
};

class ProbeDelete : public ProbeWithBody<DeleteWithBodyAPI>
{
    Q_OBJECT
public:
    using ProbeWithBody<DeleteWithBodyAPI>::ProbeWithBody;
};

class ProbeMultiPart : public PostMultiPartAPI
{
    Q_OBJECT
public:
    using PostMultiPartAPI::PostMultiPartAPI;
    QByteArray data;
    QNetworkRequest createRequest() override { return QNetworkRequest(apiUrl("%1/upload")); }
    QHttpMultiPart *multiPart() override
    {
        auto *m = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader,
                    "form-data; name=\"file\"; filename=\"a.bin\"");
        p.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        p.setBody(data);
        m->append(p);
        return m;
    }
    void parseReply(const QByteArray &) override {}
};
