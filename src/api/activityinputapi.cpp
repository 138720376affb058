#include "api/activityinputapi.h"

#include "api/apiconstants.h"
#include "api/apijson.h"

void ActivityInputAPI::setParams(int idTimer, const QDateTime &dta, int keyActivity,
                                 int mouseActivity, int keyStrokes, int mouseClicks,
                                 int cursorDistance, int wheelDistance, int cursorDistanceNorm,
                                 int wheelDistanceNorm)
{
    m_idTimer = idTimer;
    m_dta = dta;
    m_keyActivity = keyActivity;
    m_mouseActivity = mouseActivity;
    m_keyStrokes = keyStrokes;
    m_mouseClicks = mouseClicks;
    m_cursorDistance = cursorDistance;
    m_wheelDistance = wheelDistance;
    m_cursorDistanceNorm = cursorDistanceNorm;
    m_wheelDistanceNorm = wheelDistanceNorm;
}

QNetworkRequest ActivityInputAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/timers-activity-input/create")),
                           {{QStringLiteral("id_timer"), QString::number(m_idTimer)}}));
}

QByteArray ActivityInputAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("dta"), m_dta.toString(ApiConstants::serviceDateTimeFormat)},
         {QStringLiteral("keyboard"), m_keyActivity},
         {QStringLiteral("mouse"), m_mouseActivity},
         {QStringLiteral("keyboard_keystrokes"), m_keyStrokes},
         {QStringLiteral("mouse_clicks"), m_mouseClicks},
         {QStringLiteral("mouse_cursor_distance"), m_cursorDistance},
         {QStringLiteral("mouse_wheel_distance"), m_wheelDistance},
         {QStringLiteral("mouse_cursor_distance_norm"), m_cursorDistanceNorm},
         {QStringLiteral("mouse_wheel_distance_norm"), m_wheelDistanceNorm}});
}
