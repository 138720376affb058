#include "editortestkit.h"

#include "messagecapture.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QSettings>

static void loadResources()
{
    Q_INIT_RESOURCE(tavo_assets);
}

namespace EditorTestKit {

QString setUp(StandInService &service)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    loadResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/tavo-font.ttf"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QSettings settings;
    settings.beginGroup(QStringLiteral("AppSettings"));
    settings.setValue(QStringLiteral("scaleFactor"), 100);
    settings.sync();
    MessageCapture::install();
    QString error;
    if (!service.start(StandInService::Transport::Plain, {}, {}, &error))
        return error.isEmpty() ? QStringLiteral("the stand-in did not start") : error;
    return {};
}

bool resetForCase(StandInService &service)
{
    if (!service.reset() || !ApiConstants::setApiUrl(service.apiBaseUrl()))
        return false;
    MessageCapture::clear();
    return true;
}

void tearDown(StandInService &service)
{
    Globals::instance()->shutdown();
    service.stop();
    MessageCapture::uninstall();
}

QImage picture(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray png(const QSize &size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(size).save(&buffer, "PNG");
    return bytes;
}

QString serve(StandInService &service, const QString &name, const QByteArray &body,
              const QByteArray &contentType)
{
    const QString path = QStringLiteral("/files/") + name;
    if (!service.script(
            "GET", path,
            StandInService::Reply::withBody(200, body, {{"Content-Type", contentType}})))
        return QString();
    return service.apiBaseUrl() + path;
}

QJsonObject uploadedFile(int id, const QString &fileUrl, const QString &mediumUrl,
                         const QSize &medium, bool video)
{
    const QJsonObject sizes{{"w", medium.width()}, {"h", medium.height()}};
    return QJsonObject{
        {"id", id},
        {"is_image", !video},
        {"is_video", video},
        {"is_audio", false},
        {"mime_type", video ? "video/mp4" : "image/png"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", fileUrl}, {"sizes", sizes}}},
                             {"medium", QJsonObject{{"url", mediumUrl}, {"sizes", sizes}}}}}};
}

bool scriptUpload(StandInService &service, const QJsonObject &file, int delayMs)
{
    StandInService::Reply reply =
        StandInService::Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{file}}});
    reply.delayMs = delayMs;
    reply.times = 1;
    return service.script("POST", "/comments/create-attachments", reply);
}

bool scriptPictureUpload(StandInService &service, int id, const QSize &medium, int delayMs)
{
    const QString name = QStringLiteral("m%1.png").arg(id);
    const QString url = serve(service, name, png(medium));
    return !url.isEmpty() && scriptUpload(service, uploadedFile(id, url, url, medium), delayMs);
}

} // namespace EditorTestKit
