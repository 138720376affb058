#pragma once

#include "api/postmultipartapi.h"
#include "api/sharedupload.h"

#include <QString>

// Uploads a video file to the gallery (multipart POST "%1/draw-screens/create")
// and keeps its link.
class ShareVideoAPI : public PostMultiPartAPI
{
    Q_OBJECT
public:
    explicit ShareVideoAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(const QString &path, bool shared = true);

    QString link() const { return m_upload.link(); }
    bool isShared() const { return m_upload.shared; }
    int id() const { return m_upload.id; }
    QString hash() const { return m_upload.hash; }
    QDateTime date() const { return m_upload.date; }
    QString path() const { return m_path; }

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &body) override;
    void parseError(const QByteArray &body) override;

signals:
    void shareVideoError(const QString &message);

private:
    QString m_path;
    SharedUpload m_upload;
};
