#include "api/timercreateapi.h"

#include "api/apiconstants.h"
#include "api/apijson.h"
#include "model/timer.h"

TimerCreateAPI::TimerCreateAPI(QObject *parent) : PostAPI(parent), m_timer(new Timer(this)) {}

void TimerCreateAPI::setParams(const QDateTime &dtaStart, const QDateTime &dtaEnd, int idIssue,
                               int idProject, const QString &note, bool isBug)
{
    m_dtaStart = dtaStart;
    m_dtaEnd = dtaEnd;
    m_idIssue = idIssue;
    m_idProject = idProject;
    m_note = note;
    m_isBug = isBug;
}

QNetworkRequest TimerCreateAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/timers")));
}

QByteArray TimerCreateAPI::body()
{
    const QString &format = ApiConstants::serviceDateTimeFormat;
    QJsonObject json{{QStringLiteral("dta_start"), m_dtaStart.toString(format)}};
    if (m_dtaEnd.isValid())
        json.insert(QStringLiteral("dta_end"), m_dtaEnd.toString(format));
    if (m_idIssue != -1)
        json.insert(QStringLiteral("id_issue"), m_idIssue);
    if (m_idProject != -1)
        json.insert(QStringLiteral("id_project"), m_idProject);
    if (!m_note.isEmpty())
        json.insert(QStringLiteral("note"), m_note);
    if (m_isBug)
        json.insert(QStringLiteral("is_bug"), true);
    return ApiJson::indented(json);
}

void TimerCreateAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_timer->clear();
        return;
    }
    m_timer->fromJson(reply.value(QLatin1String("timer")).toObject());
}
