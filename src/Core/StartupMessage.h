#pragma once

#include <QString>

// Shows a modal message box without parent and returns when the operator has closed it.
// PENDARA_MESSAGE_BOX_TIMEOUT_MS closes it by itself after that many milliseconds, for runs
// with nobody at the screen (tests, an unattended simulated pendant).
void showStartupMessage(const QString& text);
