#pragma once

#include "api/postmultipartapi.h"
#include "api/sharedupload.h"

#include <QPixmap>
#include <QString>

// Uploads a capture to the gallery (multipart POST "%1/draw-screens/create")
// and keeps its link.
class ShareImageAPI : public PostMultiPartAPI
{
    Q_OBJECT
public:
    explicit ShareImageAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(const QString &fileName, const QPixmap &picture, bool shared = true);

    QString link() const { return m_upload.link(); }
    int id() const { return m_upload.id; }
    QString fileName() const { return m_fileName; }
    bool isShared() const { return m_upload.shared; }
    QDateTime imageDate() const { return m_upload.date; }
    QString hash() const { return m_upload.hash; }

    // The JPEG bytes sent for a picture: quality 80, with the program's EXIF stamp.
    static QByteArray jpegBytes(const QPixmap &picture);

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &body) override;
    void parseError(const QByteArray &body) override;

signals:
    void shareImageError(const QString &message);

private:
    QString m_fileName;
    SharedUpload m_upload;
    QPixmap m_picture;
};
