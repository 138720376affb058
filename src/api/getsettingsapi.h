#pragma once

#include "api/getapi.h"

// The client settings kept on the service (GET "%1/settings-global"). The reply is
// only logged; the settings themselves arrive with the app-init data.
class GetSettingsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit GetSettingsAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
};
