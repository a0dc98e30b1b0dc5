#pragma once

#include <functional>

class QObject;

// SIGINT and SIGTERM end the program through its normal shutdown, from its first moment on:
// Ctrl+C in the terminal or a service manager's stop, however early it comes.
//
// catchTerminationSignals(), first thing in main, takes both signals (also when the starter
// left them blocked): from then on a signal only notes the request.  Before the application
// object exists the start asks terminationRequested() between its steps and ends with 0;
// afterwards quitOnTerminationSignals() (its first call) calls `quit` once on the GUI thread,
// also for a request that came before it.
void catchTerminationSignals();
bool terminationRequested();
void quitOnTerminationSignals(QObject* context, std::function<void()> quit);
