#pragma once

#include <QProcessEnvironment>
#include <QtGlobal>

// A restart names the process it replaces in the new process's environment, so the new
// process knows it is a restart even when the restart semaphore (and with it the runtime
// mark) could not be taken, and takes over the single instance once its predecessor has
// let go.
namespace RestartHandOver {

constexpr char predecessorVariable[] = "TAVO_RESTART_OF";

// How long either side of a restart waits for the restart semaphore: a hand-over holds it
// for a moment, and a restart must not leave the window frozen nor the user without one.
constexpr int semaphoreBoundMs = 1000;

// The environment of the process that replaces `self`: this process's own, naming it.
QProcessEnvironment successorEnvironment(qint64 self);

// The process this one replaces as its environment names it, 0 when none is named. The
// value is removed, so that nothing this process starts inherits it.
qint64 takePredecessor();

// Whether the named predecessor is the process this start replaces: it still runs this
// program (ending, or itself still waiting to take over), or nobody else holds the single
// instance any more (it has let go, maybe before this process looked). A value naming
// another process, or one that is gone while another copy holds the instance, makes no
// restart.
bool isPredecessor(qint64 predecessor, qint64 self, qint64 instanceHolder,
                   bool predecessorRunsThisProgram);

// Whether the process `pid` runs the executable this process runs.
bool runsThisProgram(qint64 pid);

} // namespace RestartHandOver
