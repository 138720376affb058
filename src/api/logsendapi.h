#pragma once

#include "api/postmultipartapi.h"

// Uploads the zipped log files of a log report (POST "%1/tech/log-tracker").
class LogSendAPI : public PostMultiPartAPI
{
    Q_OBJECT
public:
    explicit LogSendAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(const QByteArray &zip, const QString &baseName);

    // "logs-<base name>.zip"; a base name with characters other than letters,
    // digits and "@._+-", or with a leading dot, has those percent-encoded.
    static QString archiveName(const QString &baseName);

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &) override {}

private:
    QByteArray m_zip;
    QString m_baseName;
};
