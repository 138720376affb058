#pragma once

#include "api/putapi.h"

#include <QStringList>

// Moves suggested categories to the ordinary ones (PUT "%1/categories/liven-up"); the ids go as
// strings.
class CategoriesLivenUpPutAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit CategoriesLivenUpPutAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(const QStringList &ids) { m_ids = ids; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    QStringList m_ids;
};
