#include "comments/relativetime.h"

#include "app/globals.h"
#include "model/comment.h"
#include "settings/options.h"

#include <QCoreApplication>

namespace RelativeTime {

namespace {
Clock &clock()
{
    static Clock c;
    return c;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("QTranslator", text);
}
} // namespace

QString text(qint64 s)
{
    const qint64 days = s / 86400;
    if (days == 1)
        return translated("1 day");
    if (days > 1)
        return translated("%1 days").arg(days);
    if (s / 3600 > 0)
        return translated("%1 hr").arg(s / 3600);
    if (s / 60 > 0)
        return translated("%1 min").arg(s / 60);
    if (s <= 0)
        return translated("just now");
    return translated("%1 sec").arg(s);
}

qint64 ageSeconds(const QDateTime &created, const QDateTime &now, qint64 serverDifference)
{
    if (!created.isValid() || !now.isValid())
        return 0;
    return created.secsTo(now) + serverDifference;
}

QString relativeTimeText(const Comment *comment)
{
    if (!comment)
        return QString();
    Options *options = Globals::instance()->options();
    const qint64 difference = options ? options->serverTimeDifference() : 0;
    return text(ageSeconds(comment->dtaCreate(), nowUtc(), difference));
}

void setClock(Clock c)
{
    clock() = std::move(c);
}

QDateTime nowUtc()
{
    return clock() ? clock()() : QDateTime::currentDateTimeUtc();
}

} // namespace RelativeTime
