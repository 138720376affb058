#pragma once

#include "api/putapi.h"

#include <QStringList>

// Deletes categories (PUT "%1/categories/delete"); the ids go as strings.
class CategoriesDeletePutAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit CategoriesDeletePutAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(const QStringList &ids) { m_ids = ids; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    QStringList m_ids;
};
