#pragma once

#include <QtGlobal>

// The one monotonic clock of a recording, in milliseconds. Frames are stamped with
// their capture time on it and the sound input is placed on it, so picture and
// sound share one time line. Tests replace it to move time by hand.
namespace RecordingClock {

using Source = qint64 (*)();

qint64 now();
// Null restores the steady clock.
void setSource(Source source);

} // namespace RecordingClock
