#include "api/commentsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QRunnable>
#include <QUrlQuery>

CommentsAPI::CommentsAPI(EntityCollection *comments, QObject *parent)
    : GetAPI(parent), m_comments(comments), m_list(comments)
{
    m_pool.setMaxThreadCount(1);
    setPerPage(pageSize);
    // A session that ended keeps no pages.
    connect(this, &BaseAPI::authenticationError, this, &CommentsAPI::forgetPages);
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

void CommentsAPI::sendRequest()
{
    forgetPages();
    resetPaging();
    setPerPage(pageSize);
    GetAPI::sendRequest();
}

void CommentsAPI::requestNextPage()
{
    if (!m_awaitsNextPage)
        return;
    m_awaitsNextPage = false;
    GetAPI::requestNextPage();
}

bool CommentsAPI::parseReplyLater(const QByteArray &body)
{
    const quint64 reading = ++m_reading;
    // Comments fetched one by one from now on are newer than this list.
    if (m_pagesRead == 0)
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
    const auto finish = [this] { replyParsed(); };
    if (!parsed.ok && m_pagesRead == 0) {
        // No list: nothing changes.
        m_shareHash.clear();
        emit countCommentsStar(0);
        if (reading != m_reading || !isParsing())
            return;
        forgetPages();
        replyParsed();
        return;
    }
    if (!parsed.ok) {
        qInfo() << "CommentsAPI: page" << currentPage()
                << "does not parse; the pages read before it are shown";
        land(reading, finish);
        return;
    }
    const int page = currentPage();
    // A page number that does not move on repeats a page read.
    const bool advanced = page > m_lastPage;
    if (advanced) {
        ++m_pagesRead;
        m_lastPage = page;
        m_gathered.add(parsed.comments, parsed.sections);
    }
    if (hasMore() && advanced && !parsed.comments.isEmpty() && m_pagesRead < m_pageLimit &&
        m_gathered.size() < m_commentLimit) {
        m_awaitsNextPage = true;
        replyParsed();
        return;
    }
    if (hasMore()) {
        qInfo() << "CommentsAPI: the service names more pages after page" << page
                << "; the reading stops with" << m_gathered.size() << "comments";
    }
    land(reading, finish);
}

void CommentsAPI::land(quint64 reading, std::function<void()> done)
{
    const int sections = m_gathered.sections();
    const QJsonArray comments = m_gathered.take();
    m_pagesRead = 0;
    m_lastPage = 0;
    m_awaitsNextPage = false;
    m_shareHash.clear();
    emit countCommentsStar(sections);
    // The owner dropped the reading meanwhile.
    if (reading != m_reading)
        return;
    m_comments->setFromJsonInSteps(comments, this, [this, reading, done] {
        if (reading == m_reading)
            done();
    });
}

bool CommentsAPI::landPagesRead()
{
    if (m_pagesRead == 0 || isBusy())
        return false;
    land(++m_reading, [this] { emit pagesLanded(); });
    return true;
}

void CommentsAPI::dropPagesRead()
{
    // A page being read goes as an aborted one's.
    if (isParsing())
        abort();
    forgetPages();
}

void CommentsAPI::forgetPages()
{
    ++m_reading;
    m_gathered.clear();
    m_pagesRead = 0;
    m_lastPage = 0;
    m_awaitsNextPage = false;
    if (EntityCollection *list = m_list.data())
        list->cancelSteps(this);
}

void CommentsAPI::cancelParse()
{
    forgetPages();
}
