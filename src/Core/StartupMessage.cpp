#include "StartupMessage.h"

#include <LogHelper.h>

#include <QMessageBox>
#include <QTimer>

void showStartupMessage(const QString& text)
{
    // Also in the log: the box may be closed unread, or shown where nobody looks.
    writeLog<spdlog::level::warn>("startup message: {}", text);
    QMessageBox box(QMessageBox::NoIcon, QString(), text);
    bool ok = false;
    const int timeoutMs = qEnvironmentVariableIntValue("PENDARA_MESSAGE_BOX_TIMEOUT_MS", &ok);
    if (ok && timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &box, &QMessageBox::accept);
    box.exec();
}
