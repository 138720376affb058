#pragma once

#include "api/baseapi.h"

#include <QString>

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

    // `form-data; name="<field>"; filename="<fileName>"` with the file name kept
    // inside its quotes: `\` escaped, `"`, CR and LF as %22, %0D, %0A, as browsers send them.
    static QString fileDisposition(const QString &field, const QString &fileName);
};
