#pragma once

#include "api/putapi.h"

#include <QJsonObject>

// Marks the events of a comment read (PUT "%1/events/read-by-comment").
class CommentReadAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit CommentReadAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    // The id goes as decimal text.
    void setParams(int commentId);

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    QJsonObject m_body;
};
