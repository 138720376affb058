#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>

class StandInService;

// Shared set-up of the editor tests: resources and the icon font, a 15-pixel base font
// at 100 % (metric N = N pixels), pictures served by the stand-in on loopback and the
// upload replies it gives.
namespace EditorTestKit {

// Names the program, stores the 100 % scale in the private home's settings, captures every
// message and starts the stand-in over plain http. Empty, or why it failed.
QString setUp(StandInService &service);
// Before each case: the stand-in forgets its scripts and takes the requests; no messages.
bool resetForCase(StandInService &service);
// Requests in flight end, the stand-in stops and the message capture goes.
void tearDown(StandInService &service);

QImage picture(const QSize &size, const QColor &colour = QColor(200, 40, 40));
QByteArray png(const QSize &size);
// Serves body at "/v2/files/<name>" and returns its URL.
QString serve(StandInService &service, const QString &name, const QByteArray &body,
              const QByteArray &contentType = "image/png");
// One uploaded file as the service describes it.
QJsonObject uploadedFile(int id, const QString &fileUrl, const QString &mediumUrl,
                         const QSize &medium, bool video = false);
// The next upload is answered with {"comment_files": [file]} after delayMs.
bool scriptUpload(StandInService &service, const QJsonObject &file, int delayMs = 0);
// Serves a picture of the given size and scripts an upload reply that names it.
bool scriptPictureUpload(StandInService &service, int id, const QSize &medium, int delayMs = 0);

} // namespace EditorTestKit
