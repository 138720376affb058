#include "api/commentsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QPointer>
#include <QRunnable>
#include <QUrlQuery>

CommentsAPI::CommentsAPI(EntityCollection *comments, QObject *parent)
    : GetAPI(parent), m_comments(comments), m_list(comments)
{
    m_pool.setMaxThreadCount(1);
}

CommentsAPI::~CommentsAPI()
{
    cancelParse();
    // A reading posts its result to this object: it ends first.
    m_pool.waitForDone();
}

void CommentsAPI::setParams(int ticketNumber)
{
    m_ticketNumber = ticketNumber;
    m_shareHash.clear();
}

void CommentsAPI::setParams(const QString &shareHash)
{
    m_shareHash = shareHash;
}

QNetworkRequest CommentsAPI::createRequest()
{
    const bool shared = !m_shareHash.isEmpty();
    QUrl url =
        apiUrl(shared ? QStringLiteral("%1/comments/shared") : QStringLiteral("%1/comments/index"));
    QUrlQuery query;
    addQueryItems(query);
    if (shared)
        query.addQueryItem(QStringLiteral("hash"), ApiJson::queryValue(m_shareHash));
    else
        query.addQueryItem(QStringLiteral("number"), QString::number(m_ticketNumber));
    url.setQuery(query);
    return QNetworkRequest(url);
}

CommentsAPI::Parsed CommentsAPI::parse(const QByteArray &body)
{
    Parsed parsed;
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return parsed;
    parsed.ok = true;
    parsed.comments = reply.value(QLatin1String("comments")).toArray();
    for (const QJsonValue &comment : qAsConst(parsed.comments))
        parsed.sections += comment.toObject().value(QLatin1String("sections")).toArray().size();
    return parsed;
}

void CommentsAPI::parseReply(const QByteArray &body)
{
    m_shareHash.clear();
    const Parsed parsed = parse(body);
    emit countCommentsStar(parsed.sections);
    if (!parsed.ok)
        return;
    if (currentPage() == 1)
        m_comments->setFromJson(parsed.comments);
    else
        m_comments->appendFromJson(parsed.comments);
}

bool CommentsAPI::parseReplyLater(const QByteArray &body)
{
    if (currentPage() != 1)
        return false;
    m_shareHash.clear();
    const quint64 reading = ++m_reading;
    // Comments fetched one by one meanwhile are newer than this list.
    m_comments->expectReplacement(this);
    QPointer<CommentsAPI> self(this);
    m_pool.start(QRunnable::create([self, reading, body] {
        const Parsed parsed = parse(body);
        // The pool is waited for before this object goes: self is alive here.
        QMetaObject::invokeMethod(
            self.data(), [self, reading, parsed] { self->takeParsed(reading, parsed); },
            Qt::QueuedConnection);
    }));
    return true;
}

void CommentsAPI::takeParsed(quint64 reading, const Parsed &parsed)
{
    // The reading of an aborted or replaced call.
    if (reading != m_reading || !isParsing())
        return;
    emit countCommentsStar(parsed.sections);
    if (reading != m_reading || !isParsing())
        return;
    if (!parsed.ok) {
        // No list: nothing changes.
        m_comments->cancelSteps(this);
        replyParsed();
        return;
    }
    m_comments->setFromJsonInSteps(parsed.comments, this, [this, reading] {
        if (reading == m_reading)
            replyParsed();
    });
}

void CommentsAPI::cancelParse()
{
    ++m_reading;
    if (EntityCollection *list = m_list.data())
        list->cancelSteps(this);
}
