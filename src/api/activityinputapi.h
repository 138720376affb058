#pragma once

#include "api/postapi.h"

#include <QDateTime>

// Reports one minute of keyboard and mouse activity of a timer
// (POST "%1/timers-activity-input/create?id_timer=").
class ActivityInputAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit ActivityInputAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(int idTimer, const QDateTime &dta, int keyActivity, int mouseActivity,
                   int keyStrokes, int mouseClicks, int cursorDistance, int wheelDistance,
                   int cursorDistanceNorm, int wheelDistanceNorm);

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    int m_idTimer = -1;
    QDateTime m_dta;
    int m_keyActivity = 0;
    int m_mouseActivity = 0;
    int m_keyStrokes = 0;
    int m_mouseClicks = 0;
    int m_cursorDistance = 0;
    int m_wheelDistance = 0;
    int m_cursorDistanceNorm = 0;
    int m_wheelDistanceNorm = 0;
};
