#pragma once

#include "apitestutil.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using QueryItems = QList<QPair<QString, QString>>;

// Sends a call through the queue and waits for its outcome; true for finished.
template <typename T, typename... Args> bool sendAndWait(T *api, Args... args)
{
    QSignalSpy finished(api, &BaseAPI::finished);
    QSignalSpy failed(api, &BaseAPI::error);
    enqueueApiRequest(api, args...);
    if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 10000))
        return false;
    return finished.count() == 1;
}

// The one request the stand-in received since the last reset.
inline StandInService::Received onlyRequest(StandInService &service)
{
    const auto all = service.received();
    if (all.size() != 1) {
        qWarning() << "expected one request, got" << all.size();
        return {};
    }
    return all.first();
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The body as sent is the indented JSON form.
inline bool isIndentedJson(const QByteArray &body)
{
    return body.startsWith("{\n") || body == "{\n}\n";
}
