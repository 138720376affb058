#pragma once

#include <QString>

#include <sys/types.h>

// A process that takes the system semaphore `key` (under the temporary folder `tmp`, or
// the test's own when empty) and then stops, as a holder that never lets go; its pid, or
// -1. Ended with endStoppedHolder, it lets go and removes the set and key file it made.
pid_t startStoppedHolder(const QString &key, const QString &tmp = QString());
// Ends the holder: SIGCONT lets it release and end, SIGKILL ends it holding (the kernel
// then undoes its count).
void endStoppedHolder(pid_t pid, int how);
