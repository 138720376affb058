#pragma once

#include "api/baseapi.h"

// Base of the PUT requests.
class PutAPI : public BaseAPI
{
    Q_OBJECT
public:
    explicit PutAPI(QObject *parent = nullptr) : BaseAPI(parent) {}

    QNetworkReply *sendNetworkRequest() override;
    // The bytes sent as the request body.
    virtual QByteArray body() = 0;
};
