#include "api/sharedupload.h"

#include "api/apijson.h"
#include "model/jsonread.h"

#include <QNetworkRequest>

void SharedUpload::read(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    using namespace JsonRead;
    hash = stringAt(reply, QLatin1String("hash"));
    date = QDateTime::currentDateTime();
    url = stringAt(
        reply.value(QLatin1String("info")).toObject().value(QLatin1String("file")).toObject(),
        QLatin1String("url"));
    id = intAt(reply, QLatin1String("id"), -1);
    shared = boolAt(reply, QLatin1String("is_shared"));
    if (shared)
        sharedUrl = stringAt(reply, QLatin1String("shared_url"));
}

QHttpPart SharedUpload::sharedPart() const
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"is_shared\""));
    part.setBody(shared ? "1" : "0");
    return part;
}

bool SharedUpload::uploadError(const QByteArray &body, QString *message)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return false;
    *message = JsonRead::stringAt(reply.value(QLatin1String("first_errors")).toObject(),
                                  QLatin1String("img"));
    return true;
}
