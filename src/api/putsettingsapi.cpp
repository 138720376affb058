#include "api/putsettingsapi.h"

#include "settings/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
int rgb(const QColor &c)
{
    return c.red() * 65536 + c.green() * 256 + c.blue();
}

QString keys(const QKeySequence &seq)
{
    return seq.toString(QKeySequence::PortableText);
}
} // namespace

PutSettingsAPI::PutSettingsAPI(Settings *settings) : PutAPI(settings), m_settings(settings) {}

QNetworkRequest PutSettingsAPI::createRequest()
{
    QNetworkRequest request(apiUrl(QStringLiteral("%1/settings-global/update")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

QByteArray PutSettingsAPI::body()
{
    return bodyFor(*m_settings);
}

QByteArray PutSettingsAPI::bodyFor(const Settings &s)
{
    const QList<QPair<QString, QJsonValue>> values{
        {QStringLiteral("showMainWindowSequence"), keys(s.showMainWindowSequence())},
        {QStringLiteral("captureFrameKeySequence"), keys(s.captureFrameKeySequence())},
        {QStringLiteral("videoRecordKeySequence"), keys(s.videoRecordKeySequence())},
        {QStringLiteral("startStopKeySequence"), keys(s.startStopKeySequence())},
        {QStringLiteral("windowWithChatKeySequence"), keys(s.windowWithChatKeySequence())},
        {QStringLiteral("sendCommentKeySequence"), keys(s.sendCommentKeySequence())},
        {QStringLiteral("showChannelsArchive"), s.showChannelsArchive()},
        {QStringLiteral("rectangleColor"), rgb(s.rectangleColor())},
        {QStringLiteral("rectangleWidth"), s.rectangleLineWidth()},
        {QStringLiteral("arrowColor"), rgb(s.arrowColor())},
        {QStringLiteral("arrowLineWidth"), s.arrowLineWidth()},
        {QStringLiteral("lineColor"), rgb(s.lineColor())},
        {QStringLiteral("lineWidth"), s.lineWidth()},
        {QStringLiteral("polyLineColor"), rgb(s.polylineColor())},
        {QStringLiteral("polyLineWidth"), s.polylineWidth()},
        {QStringLiteral("textColor"), rgb(s.textColor())},
        {QStringLiteral("textSize"), s.textSize()},
        {QStringLiteral("autoselectPainterTool"), s.autoSelectPainterTool()},
        {QStringLiteral("autoselectPainterToolEnabled"), s.autoSelectPainterToolEnabled()},
        {QStringLiteral("showFloatingPanel"), s.showFloatingPanel()},
        {QStringLiteral("showTimeTrackingElements"), s.showTimeTrackingElements()},
    };
    QJsonArray array;
    for (const auto &v : values)
        array.append(QJsonObject{{v.first, v.second}});
    return QJsonDocument(QJsonObject{{QStringLiteral("client_settings"), array}})
        .toJson(QJsonDocument::Compact);
}
