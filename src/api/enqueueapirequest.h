#pragma once

#include "api/baseapi.h"

#include <QDebug>

// Sends a call at once when the request object is idle and returns true;
// otherwise queues it (with copies of the arguments) on the object and returns
// false. Queued calls go out one per completed reply, oldest first.
template <typename T, typename... Args> bool enqueueApiRequest(T *api, Args... args)
{
    if (api->isBusy()) {
        qDebug() << api->metaObject()->className() << "is busy, queueing api call...";
        api->queueCall([api, args...]() {
            if constexpr (sizeof...(Args) > 0)
                api->setParams(args...);
            api->sendRequest();
        });
        return false;
    }
    if constexpr (sizeof...(Args) > 0)
        api->setParams(args...);
    api->sendRequest();
    return true;
}
