#pragma once

#include "api/getapi.h"

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QThreadPool>

class EntityCollection;

// The comments of a ticket (GET "%1/comments/index?number=") or of a shared
// ticket (GET "%1/comments/shared?hash="), filling a comment collection it does
// not own. A share hash serves one reply. A whole list is read off the GUI thread
// and its comments are made in short turns (finished follows once they are in).
class CommentsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit CommentsAPI(EntityCollection *comments, QObject *parent = nullptr);
    ~CommentsAPI() override;

    // The ticket number; clears the share hash.
    void setParams(int ticketNumber);
    void setParams(const QString &shareHash);
    int ticketNumber() const { return m_ticketNumber; }
    QString shareHash() const { return m_shareHash; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

    // Where replies are read (tests hold it).
    QThreadPool *threadPool() { return &m_pool; }

signals:
    // The number of comment sections in the reply, before the collection changes.
    void countCommentsStar(int count);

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

    EntityCollection *m_comments;
    // The same, for the end of this object: an owner may delete the list first.
    QPointer<EntityCollection> m_list;
    int m_ticketNumber = 0;
    QString m_shareHash;
    // Counts the readings begun and dropped: a result for another one changes nothing.
    quint64 m_reading = 0;
    QThreadPool m_pool;
};
