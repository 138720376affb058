#pragma once

#include "api/putapi.h"

#include <QString>

// Renames a category or changes its weight (PUT "%1/categories/<id>").
class CategoriesPutAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit CategoriesPutAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int categoryId, const QString &name, int useCount);

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    int m_categoryId = -1;
    QString m_name;
    int m_useCount = 0;
};
