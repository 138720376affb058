#pragma once

#include "api/postmultipartapi.h"

#include <QString>

// Activates the public link of a shared capture (multipart POST
// "%1/draw-screens/activate?hash="). Deliberately without a meta-object of its
// own: its log lines carry the base's class name.
class ActivateLinkAPI : public PostMultiPartAPI
{
public:
    explicit ActivateLinkAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(const QString &hash) { m_hash = hash; }
    QString hash() const { return m_hash; }

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &) override {}

private:
    QString m_hash;
};
