#pragma once

#include "api/baseapi.h"

class QHttpMultiPart;

// Base of the multipart/form-data uploads.
class PostMultiPartAPI : public BaseAPI
{
    Q_OBJECT
public:
    explicit PostMultiPartAPI(QObject *parent = nullptr) : BaseAPI(parent) {}

    QNetworkReply *sendNetworkRequest() override;
    // A new form-data multipart; the reply takes it over.
    virtual QHttpMultiPart *multiPart() = 0;
};
