#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class Comment;

// The age of a comment as the list shows it ("just now", "5 sec", "3 min", "2 hr",
// "1 day", "4 days"), counted on the service's clock.
namespace RelativeTime {

// The text for an age in seconds.
QString text(qint64 seconds);
// The age of a creation time at nowUtc, moved by the service's clock difference.
qint64 ageSeconds(const QDateTime &created, const QDateTime &nowUtc, qint64 serverDifference);
// The comment's age now (the clock below) on the signed-in user's service clock.
QString relativeTimeText(const Comment *comment);

// The current UTC time; tests replace it, an empty function restores the system's.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime nowUtc();

} // namespace RelativeTime
