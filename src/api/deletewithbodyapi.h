#pragma once

#include "api/baseapi.h"

// Base of the DELETE requests that carry a body.
class DeleteWithBodyAPI : public BaseAPI
{
    Q_OBJECT
public:
    explicit DeleteWithBodyAPI(QObject *parent = nullptr) : BaseAPI(parent) {}

    QNetworkReply *sendNetworkRequest() override;
    // The bytes sent as the request body.
    virtual QByteArray body() = 0;
};
