#pragma once

#include "api/postapi.h"

#include <QDateTime>
#include <QString>

class Timer;

// Creates a timer on the service (POST "%1/timers"); the reply's "timer" fills
// the result timer (id -1 when the reply has none).
class TimerCreateAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit TimerCreateAPI(QObject *parent = nullptr);

    void setParams(const QDateTime &dtaStart, const QDateTime &dtaEnd, int idIssue, int idProject,
                   const QString &note, bool isBug);
    Timer *timer() const { return m_timer; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    Timer *m_timer;
    QDateTime m_dtaStart;
    QDateTime m_dtaEnd;
    int m_idIssue = -1;
    int m_idProject = -1;
    QString m_note;
    bool m_isBug = false;
};
