#pragma once

#include "api/deletewithbodyapi.h"

#include <QStringList>

// Deletes uploaded pictures by id (DELETE "%1/draw-screens/delete" with a body).
class DeleteImageAPI : public DeleteWithBodyAPI
{
    Q_OBJECT
public:
    explicit DeleteImageAPI(QObject *parent = nullptr) : DeleteWithBodyAPI(parent) {}

    void setParams(const QStringList &ids) { m_ids = ids; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    QStringList m_ids;
};
