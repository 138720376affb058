#include "tracking/apiactionsender.h"

#include "api/activityinputapi.h"
#include "api/enqueueapirequest.h"
#include "api/screenshotcreateapi.h"
#include "api/timerchangeapi.h"
#include "api/timerchangeendapi.h"
#include "api/timercreateapi.h"
#include "model/timer.h"
#include "tracking/screenshot.h"

#include <QDebug>

namespace {
int intOf(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key), 0).toInt();
}
} // namespace

ApiActionSender::~ApiActionSender()
{
    delete m_request.data();
}

void ApiActionSender::send(int type, int idTimer, const QVariant &value, Done done)
{
    switch (type) {
    case ACTION_START: {
        Timer timer;
        timer.fromVariantMap(value);
        auto *api = new TimerCreateAPI;
        watch(api, std::move(done),
              [api](ActionReply &r) { r.timer = api->timer()->toVariantMap(); });
        enqueueApiRequest(api, timer.dtaStart(), timer.dtaEnd(), timer.idIssue(), timer.idProject(),
                          timer.note(), timer.isBug());
        break;
    }
    case ACTION_STOP: {
        Timer timer;
        timer.fromVariantMap(value);
        timer.setId(idTimer);
        qInfo() << "stopTimerApi" << timer.dtaEnd() << timer.id() << idTimer;
        auto *api = new TimerChangeEndAPI;
        watch(api, std::move(done), nullptr);
        enqueueApiRequest(api, timer.dtaEnd(), idTimer);
        break;
    }
    case ACTION_SCREENSHOT: {
        Screenshot screenshot;
        screenshot.fromVariantMap(value.toMap());
        auto *api = new ScreenshotCreateAPI;
        watch(api, std::move(done), [api](ActionReply &r) {
            r.instant = api->isInstant();
            r.screenId = api->screenId();
            r.idOwner = api->idOwner();
        });
        enqueueApiRequest(api, idTimer, screenshot);
        break;
    }
    case ACTION_ACTIVITY: {
        const QVariantMap m = value.toMap();
        auto *api = new ActivityInputAPI;
        watch(api, std::move(done), nullptr);
        enqueueApiRequest(api, idTimer, m.value(QStringLiteral("dta")).toDateTime(),
                          intOf(m, "keyActivity"), intOf(m, "mouseActivity"),
                          intOf(m, "keyStrokes"), intOf(m, "mouseClicks"),
                          intOf(m, "cursorDistance"), intOf(m, "wheelDistance"),
                          intOf(m, "cursorDistanceNorm"), intOf(m, "wheelDistanceNorm"));
        break;
    }
    case ACTION_NOTE:
    case ACTION_BUG: {
        auto *api = new TimerChangeAPI;
        watch(api, std::move(done),
              [api](ActionReply &r) { r.timer = api->timer()->toVariantMap(); });
        if (type == ACTION_NOTE) {
            qInfo() << "noteChangeApi" << value;
            api->setNote(value.toString(), idTimer);
        } else {
            qInfo() << "bugChangeApi" << value;
            api->setBug(value.toBool(), idTimer);
        }
        api->enqueue();
        break;
    }
    default: {
        // The queue never hands over other types; answer as refused for good.
        ActionReply r;
        r.status = 400;
        QMetaObject::invokeMethod(
            this, [done, r] { done(r); }, Qt::QueuedConnection);
        break;
    }
    }
}

void ApiActionSender::watch(BaseAPI *api, Done done, Fill fill)
{
    m_request = api;
    connect(api, &BaseAPI::finished, this, [this, api, done, fill] {
        ActionReply r;
        r.outcome = ActionReply::Outcome::Accepted;
        r.status = api->statusCode();
        if (fill)
            fill(r);
        deliver(api, done, r);
    });
    connect(api, &BaseAPI::error, this, [this, api, done](BaseAPI *) {
        ActionReply r;
        r.outcome = ActionReply::Outcome::Failed;
        r.status = api->statusCode();
        r.connectionError = api->networkError() != 0 && api->statusCode() < 100;
        r.errorCode = api->errorCode();
        r.errorMessage = api->errorMessage();
        deliver(api, done, r);
    });
    connect(api, &BaseAPI::authenticationError, this, [this, api, done] {
        ActionReply r;
        r.outcome = ActionReply::Outcome::SignedOut;
        r.status = 401;
        deliver(api, done, r);
    });
}

// The answer goes out from the event loop, never from inside send() or a request's
// own signal; the request is released first.
void ApiActionSender::deliver(BaseAPI *api, const Done &done, const ActionReply &reply)
{
    api->disconnect(this);
    api->deleteLater();
    if (m_request == api)
        m_request = nullptr;
    QMetaObject::invokeMethod(
        this, [done, reply] { done(reply); }, Qt::QueuedConnection);
}
