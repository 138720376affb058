#pragma once

#include <functional>

class QObject;

// Runs `work` in a later turn of the event loop, once the input and timers already
// waiting had theirs. A zero-time single shot is a posted event, and the loop runs posted
// events one after another before any timer or input: a chain of them holds the window
// like one long turn. `work` is dropped if `context` goes first.
void runInLaterTurn(QObject *context, std::function<void()> work);
