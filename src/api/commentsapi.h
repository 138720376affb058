#pragma once

#include "api/gatheredcomments.h"
#include "api/getapi.h"

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>

class EntityCollection;

// The comments of a ticket (GET "%1/comments/index?number=") or of a shared
// ticket (GET "%1/comments/shared?hash="), filling a comment collection it does
// not own. Every page is read off the GUI thread. A list of several pages is read
// page after page, the owner asking for each next one (requestNextPage while
// awaitsNextPage); the comments land together once the last page is read, made in
// short turns, and finished follows. The pages are gathered by comment id, so a list
// that moves on the service while it is read lands each comment once. A share hash
// serves one list.
class CommentsAPI : public GetAPI
{
    Q_OBJECT
public:
    // Comments asked for in one page.
    static constexpr int pageSize = 1000;
    // A service that keeps saying more pages follow is read no further than this.
    static constexpr int maxPages = 500;
    static constexpr int maxComments = 100000;

    explicit CommentsAPI(EntityCollection *comments, QObject *parent = nullptr);
    ~CommentsAPI() override;

    // The ticket number; clears the share hash.
    void setParams(int ticketNumber);
    void setParams(const QString &shareHash);
    int ticketNumber() const { return m_ticketNumber; }
    QString shareHash() const { return m_shareHash; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    // Reads a list anew, from its first page.
    void sendRequest() override;
    // Sends the next page of the list being read; nothing when none is awaited.
    void requestNextPage() override;

    // Pages were read and the next one is awaited: nothing has landed yet.
    bool awaitsNextPage() const { return m_awaitsNextPage; }
    // Pages of the list being read that are held, not landed.
    int pagesRead() const { return m_pagesRead; }
    // After a later page failed: the comments of the pages read land, and pagesLanded
    // follows. False when no page is held.
    bool landPagesRead();
    // Forgets the pages read and a landing of them still under way.
    void dropPagesRead();

    // Tests: other bounds than maxPages and maxComments.
    void setReadLimits(int pages, int comments)
    {
        m_pageLimit = pages;
        m_commentLimit = comments;
    }

    // Where replies are read (tests hold it).
    QThreadPool *threadPool() { return &m_pool; }

signals:
    // The number of comment sections in the list, before the collection changes.
    void countCommentsStar(int count);
    // The comments of the pages read before a failure are in the collection.
    void pagesLanded();

protected:
    bool parseReplyLater(const QByteArray &body) override;
    void cancelParse() override;

private:
    struct Parsed
    {
        bool ok = false;
        QJsonArray comments;
        int sections = 0;
    };
    static Parsed parse(const QByteArray &body);
    void takeParsed(quint64 reading, const Parsed &parsed);
    // The pages read replace the collection's content; `done` runs once they are in,
    // unless the reading is dropped first.
    void land(quint64 reading, std::function<void()> done);
    void forgetPages();

    EntityCollection *m_comments;
    // The same, for the end of this object: an owner may delete the list first.
    QPointer<EntityCollection> m_list;
    int m_ticketNumber = 0;
    QString m_shareHash;
    // Counts the readings begun and dropped: a result for another one changes nothing.
    quint64 m_reading = 0;
    // The list being read: its comments so far, the pages and the last page number the
    // service named.
    GatheredComments m_gathered;
    int m_pagesRead = 0;
    int m_lastPage = 0;
    bool m_awaitsNextPage = false;
    int m_pageLimit = maxPages;
    int m_commentLimit = maxComments;
    QThreadPool m_pool;
};
