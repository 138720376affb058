#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class CommentFile;
class StandInService;

// Shared set-up of the comment media widget tests: resources and the icon font, metric N
// = N pixels, and media files served by the stand-in over http on loopback.
namespace MediaTestKit {

// Resources, icon font, 15-pixel base font at 100 %, every message captured.
void setUp();
// The end of a test case: requests still in flight end, the stand-in stops and the
// message capture goes.
void tearDown(StandInService &service);
// Makes the clips once per run (a 3-s H.264/AAC MP4 and a 4-s Ogg Opus); false when
// ffmpeg failed.
bool makeClips(const QString &folder);
QByteArray mp4Bytes();
QByteArray opusBytes();
// Serves body at "/v2/files/<name>" of the stand-in and returns the URL.
QString serve(StandInService &service, const QString &name, const QByteArray &body,
              const QByteArray &contentType, int status = 200);
// A comment attachment as the service sends it.
CommentFile *attachment(qint64 id, const QString &url, int duration, const QJsonArray &wave,
                        QObject *parent = nullptr);

} // namespace MediaTestKit
