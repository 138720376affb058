#pragma once

#include "api/putapi.h"

#include <QString>

// Stars or unstars one section of a comment (PUT "%1/comments/starred-section?id=").
class TicketChangeStaredCommentAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeStaredCommentAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int commentId, const QString &sectionUid, bool starred);
    bool isStarred() const { return m_starred; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_commentId = -1;
    bool m_starred = false;
    QString m_sectionUid;
};
