#include "api/screenshotcreateapi.h"

#include "api/apiconstants.h"
#include "api/apijson.h"
#include "model/jsonread.h"
#include "tracking/screenshot.h"

#include <QHttpMultiPart>

namespace {
QHttpPart formPart(const QString &disposition, const QByteArray &body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    part.setBody(body);
    return part;
}
} // namespace

void ScreenshotCreateAPI::setParams(int idTimer, const Screenshot &screenshot)
{
    m_idTimer = idTimer;
    m_instant = screenshot.isInstant();
    m_dateTime = screenshot.dateTime();
    m_bytes = screenshot.screenshot();
    m_mimetype = screenshot.mimetype();
    m_idOwner = screenshot.idOwner();
}

QString ScreenshotCreateAPI::fileName() const
{
    return QStringLiteral("Screenshot-%1.%2")
        .arg(m_dateTime.toString(ApiConstants::fileNameDateTimeFormat), QStringLiteral("jpg"));
}

QNetworkRequest ScreenshotCreateAPI::createRequest()
{
    return QNetworkRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/timers-screens/create")),
                           {{QStringLiteral("id_timer"), QString::number(m_idTimer)}}));
}

QHttpMultiPart *ScreenshotCreateAPI::multiPart()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(formPart(QStringLiteral("form-data; name=\"dta\""),
                           m_dateTime.toString(ApiConstants::serviceDateTimeFormat).toLatin1()));
    QHttpPart file = formPart(fileDisposition(QStringLiteral("file"), fileName()), m_bytes);
    file.setHeader(QNetworkRequest::ContentTypeHeader, m_mimetype);
    multi->append(file);
    if (m_instant)
        multi->append(formPart(QStringLiteral("form-data; name=\"is_instant\""), "1"));
    return multi;
}

void ScreenshotCreateAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_screenId =
        JsonRead::intAt(reply.value(QLatin1String("screen")).toObject(), QLatin1String("id"), 0);
}
