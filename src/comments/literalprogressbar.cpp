#include "comments/literalprogressbar.h"

#include <limits>

QString LiteralProgressBar::text() const
{
    return format();
}

void LiteralProgressBar::setBytes(qint64 sent, qint64 total)
{
    if (total <= 0)
        return;
    sent = qBound<qint64>(0, sent, total);
    const qint64 divisor = (total - 1) / std::numeric_limits<int>::max() + 1;
    setMaximum(int(total / divisor));
    setValue(int(sent / divisor));
}
