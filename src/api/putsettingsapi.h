#pragma once

#include "api/putapi.h"

class Settings;

// Pushes the settings shared with the service (PUT "%1/settings-global/update"):
// {"client_settings": [21 one-member objects]}, compact. The body is built from
// the settings' values at the moment of sending.
class PutSettingsAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit PutSettingsAPI(Settings *settings);

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

    static QByteArray bodyFor(const Settings &settings);

private:
    Settings *m_settings;
};
