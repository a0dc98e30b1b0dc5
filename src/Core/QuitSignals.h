#pragma once

#include <functional>

class QObject;

// Turns SIGINT and SIGTERM into `quit`, called once on the GUI thread, so that Ctrl+C in the
// terminal or a service manager's stop ends the program through its normal shutdown.
void quitOnTerminationSignals(QObject* context, std::function<void()> quit);
