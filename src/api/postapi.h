#pragma once

#include "api/baseapi.h"

// Base of the POST requests with a body (usually a JSON object).
class PostAPI : public BaseAPI
{
    Q_OBJECT
public:
    explicit PostAPI(QObject *parent = nullptr) : BaseAPI(parent) {}

    QNetworkReply *sendNetworkRequest() override;
    // The bytes sent as the request body.
    virtual QByteArray body() = 0;
};
