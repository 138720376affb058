// Synchronisation of the shared settings with the service.
#include "settings/settings.h"

#include "api/enqueueapirequest.h"
#include "api/putsettingsapi.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// The first object of the array that holds a key gives its value; null counts as absent.
class ServerValues
{
public:
    explicit ServerValues(const QJsonArray &array)
    {
        for (const QJsonValue &item : array) {
            const QJsonObject o = item.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (!m_values.contains(it.key()) && !it.value().isNull() &&
                    !it.value().isUndefined())
                    m_values.insert(it.key(), it.value().toVariant());
        }
    }

    bool has(const char *key) const { return m_values.contains(QLatin1String(key)); }
    QVariant value(const char *key) const { return m_values.value(QLatin1String(key)); }

    void sequence(const char *key, QKeySequence &target) const
    {
        if (has(key))
            target = QKeySequence::fromString(value(key).toString(), QKeySequence::NativeText);
    }
    void integer(const char *key, int &target) const
    {
        if (has(key))
            target = value(key).toInt();
    }
    void boolean(const char *key, bool &target) const
    {
        if (has(key))
            target = value(key).toBool();
    }
    void color(const char *key, QColor &target) const
    {
        if (has(key))
            target = QColor(QRgb(0xff000000u | (unsigned(value(key).toInt()) & 0xffffffu)));
    }

private:
    QHash<QString, QVariant> m_values;
};
} // namespace

void Settings::setServerSyncEnabled(bool on)
{
    if (on == isServerSyncEnabled())
        return;
    if (on) {
        m_putSettingsApi = new PutSettingsAPI(this);
        // A change made while a push was in flight goes out after its reply.
        auto again = [this] {
            if (m_pushPending) {
                m_pushPending = false;
                syncToServer();
            }
        };
        connect(m_putSettingsApi, &BaseAPI::finished, this, again);
        connect(m_putSettingsApi, &BaseAPI::error, this, again);
        // Signed out: what waited is not pushed with the next change's push.
        connect(m_putSettingsApi, &BaseAPI::authenticationError, this,
                [this] { m_pushPending = false; });
    } else {
        delete m_putSettingsApi;
        m_putSettingsApi = nullptr;
        m_pushPending = false;
    }
}

void Settings::syncToServer()
{
    if (!m_putSettingsApi)
        return;
    if (m_putSettingsApi->isBusy()) {
        m_pushPending = true;
        return;
    }
    m_putSettingsApi->enqueue();
}

void Settings::pushIfSyncing()
{
    syncToServer();
}

void Settings::applyServerSettings(const QJsonArray &clientSettings)
{
    if (clientSettings.isEmpty())
        return;
    const ServerValues v(clientSettings);

    // A key the service did not send keeps the current value.
    v.sequence("captureFrameKeySequence", m_captureFrameKeySequence);
    v.sequence("screenshotsManagerKeySequence", m_screenshotsManagerKeySequence);
    v.sequence("windowWithChatKeySequence", m_windowWithChatKeySequence);
    v.sequence("showMainWindowSequence", m_showMainWindowSequence);
    v.sequence("videoRecordKeySequence", m_videoRecordKeySequence);
    v.sequence("startStopKeySequence", m_startStopKeySequence);
    v.boolean("showChannelsArchive", m_showChannelsArchive);
    v.sequence("sendCommentKeySequence", m_sendCommentKeySequence);
    v.integer("rectangleWidth", m_rectangleLineWidth);
    v.integer("arrowLineWidth", m_arrowLineWidth);
    v.integer("polyLineWidth", m_polylineWidth);
    v.integer("lineWidth", m_lineWidth);
    v.integer("textSize", m_textSize);
    v.color("rectangleColor", m_rectangleColor);
    v.color("arrowColor", m_arrowColor);
    v.color("lineColor", m_lineColor);
    v.color("polyLineColor", m_polylineColor);
    v.color("textColor", m_textColor);
    v.integer("autoselectPainterTool", m_autoSelectPainterTool);
    v.boolean("autoselectPainterToolEnabled", m_autoSelectPainterToolEnabled);
    if (v.has("showWhatItypeOnVideo"))
        m_showWhatItypeOnVideo = v.value("showWhatItypeOnVideo").toBool();
    v.boolean("showLastSelectedArea", m_showLastSelectedArea);
    v.integer("effectOnVideo", m_effectOnVideo);
    v.boolean("showTimeTrackingElements", m_showTimeTrackingElements);
    v.boolean("showFloatingPanel", m_showFloatingPanel);
    v.boolean("showHintAboutApp", m_showHintAboutApp);

    save();
    if (isServerSyncEnabled()) {
        setServerSyncEnabled(false);
        load();
        setServerSyncEnabled(true);
    } else {
        load();
    }
}
