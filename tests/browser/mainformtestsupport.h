#pragma once

// What the main-page tests share in their set-up: the program's sizes, the stand-in
// over TLS and the fake desktop opener.
#include "api/apiconstants.h"
#include "app/uimetrics.h"
#include "taskbar/currenttaskbar.h"

#include "standinservice.h"
#include "testca.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace MainFormTestSupport {

// The page's sizes follow the font size, as in the program.
inline void useProgramMetrics()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

// Makes the test CA, trusts it in this process only, starts the stand-in over TLS
// with its server certificate and points the API at it.
inline bool startTlsService(TestCa &ca, StandInService &service, QString *error)
{
    if (!ca.create(error))
        return false;
    ca.trustInProcess();
    if (!service.start(StandInService::Transport::Tls, ca.serverCertFile(), ca.serverKeyFile(),
                       error))
        return false;
    if (!ApiConstants::setApiUrl(service.apiBaseUrl())) {
        *error = QStringLiteral("the API address was refused: ") + service.apiBaseUrl();
        return false;
    }
    return true;
}

// The service's answers for one tracked ticket: the profile (without the service's
// clock, so the time difference stays as it is), project `projectId` ("Gamma") and
// its ticket `ticketId` ("Twelve", number `number`).
inline bool scriptOneTicket(StandInService &service, int projectId, int ticketId, int number)
{
    using Reply = StandInService::Reply;
    const QJsonObject ticket{{"id", ticketId},   {"id_project", projectId}, {"number", number},
                             {"name", "Twelve"}, {"priority_weight", 24},   {"is_open", true},
                             {"status", "open"}};
    const QJsonObject project{{"id", projectId}, {"name", "Gamma"}, {"is_active", true}};
    return service.script("GET", "/users/profile",
                          Reply::withJson(200, QJsonObject{{"user", QJsonObject{{"id", 1}}}})) &&
           service.script("GET", "/projects",
                          Reply::withJson(200, QJsonObject{{"projects", QJsonArray{project}}})) &&
           service.script("GET", "/issues",
                          Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticket}}}));
}

// The current-task bar's start/stop button, null when there is none.
inline QPushButton *startStopButton(CurrentTaskBar *bar)
{
    QPushButton *button = nullptr;
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Start working") ||
            b->text() == QLatin1String("Stop working"))
            button = b;
    }
    return button;
}

// Puts the fake xdg-open in `dir`/bin first on PATH; it writes each address it is
// given to the returned file (empty when it could not be put there). The desktop's
// opener is looked up once: this comes before anything opens a link.
inline QString installFakeOpener(const QString &dir)
{
    const QString bin = dir + "/bin";
    QDir().mkpath(bin);
    if (!QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/xdg-open", bin + "/xdg-open"))
        return QString();
    QFile(bin + "/xdg-open").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    qputenv("PATH", (bin + ":").toLocal8Bit() + qgetenv("PATH"));
    const QString log = dir + "/opened.txt";
    qputenv("FAKE_XDG_OPEN_LOG", log.toLocal8Bit());
    return log;
}

// The addresses the fake opener was given, in order.
inline QStringList openedLinks(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace MainFormTestSupport
