#include "StartupMessage.h"

#include <QMessageBox>
#include <QTimer>

void showStartupMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), text);
    bool ok = false;
    const int timeoutMs = qEnvironmentVariableIntValue("PENDARA_MESSAGE_BOX_TIMEOUT_MS", &ok);
    if (ok && timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &box, &QMessageBox::accept);
    box.exec();
}
