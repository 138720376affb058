#include "model/laterturn.h"

#include <QTimer>

void runInLaterTurn(QObject *context, std::function<void()> work)
{
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, work = std::move(work)]() mutable {
        const std::function<void()> run = std::move(work);
        timer->deleteLater();
        run();
    });
    timer->start(0);
}
