#pragma once

#include "api/postmultipartapi.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Screenshot;

// Uploads a tracking screenshot of a timer (multipart POST
// "%1/timers-screens/create?id_timer="): the parts "dta", "file" and, for an
// instant screenshot, "is_instant".
class ScreenshotCreateAPI : public PostMultiPartAPI
{
    Q_OBJECT
public:
    explicit ScreenshotCreateAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(int idTimer, const Screenshot &screenshot);

    // "Screenshot-yyyy_MM_dd-HH_mm_ss.jpg" of the screenshot's time.
    QString fileName() const;
    int screenId() const { return m_screenId; }
    int idOwner() const { return m_idOwner; }
    bool isInstant() const { return m_instant; }

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_idTimer = -1;
    QDateTime m_dateTime;
    QByteArray m_bytes;
    QString m_mimetype;
    bool m_instant = false;
    int m_idOwner = -1;
    int m_screenId = -1;
};
