#include "mediatestkit.h"

#include "mediafiles.h"
#include "messagecapture.h"
#include "standinservice.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/commentfile.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QTest>

static void loadResources()
{
    Q_INIT_RESOURCE(tavo_assets);
}

namespace MediaTestKit {

namespace {
QByteArray &mp4()
{
    static QByteArray bytes;
    return bytes;
}
QByteArray &opus()
{
    static QByteArray bytes;
    return bytes;
}
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void setUp()
{
    loadResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/tavo-font.ttf"));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    MessageCapture::install();
}

bool makeClips(const QString &folder)
{
    const QString video = QDir(folder).filePath("clip.mp4");
    const QString voice = QDir(folder).filePath("voice.ogg");
    // The index at the front, so the player can start while the body still arrives.
    if (!MediaFiles::ffmpeg(
            {"-f",      "lavfi",     "-i",        "testsrc=size=160x120:rate=25",
             "-f",      "lavfi",     "-i",        "sine=frequency=440:sample_rate=44100",
             "-t",      "3",         "-c:v",      "libx264",
             "-preset", "ultrafast", "-pix_fmt",  "yuv420p",
             "-c:a",    "aac",       "-movflags", "+faststart",
             video}) ||
        !MediaFiles::makeOpus(voice, 4))
        return false;
    mp4() = readAll(video);
    opus() = readAll(voice);
    return !mp4().isEmpty() && !opus().isEmpty();
}

QByteArray mp4Bytes()
{
    return mp4();
}

QByteArray opusBytes()
{
    return opus();
}

QString serve(StandInService &service, const QString &name, const QByteArray &body,
              const QByteArray &contentType, int status)
{
    const QString path = QStringLiteral("/files/") + name;
    StandInService::Reply reply = StandInService::Reply::withBody(
        status, body, {{"Content-Type", contentType}, {"Accept-Ranges", "bytes"}});
    if (!service.script("GET", path, reply))
        return QString();
    return service.apiBaseUrl() + path;
}

CommentFile *attachment(qint64 id, const QString &url, int duration, const QJsonArray &wave,
                        QObject *parent)
{
    auto *file = new CommentFile(parent);
    QJsonObject info{{"file", QJsonObject{{"url", url}}}};
    file->fromJson(QJsonObject{{"id", id},
                               {"is_audio", true},
                               {"duration", duration},
                               {"size", 1000},
                               {"file_name", "voice.ogg"},
                               {"audio_wave_form", wave},
                               {"info", info}});
    return file;
}

void tearDown(StandInService &service)
{
    Globals::instance()->shutdown();
    service.stop();
    MessageCapture::uninstall();
}

} // namespace MediaTestKit
