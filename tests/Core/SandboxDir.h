#pragma once

#include <QDir>
#include <QString>

// Template for a QTemporaryDir inside the test's sandbox (PENDARA_SANDBOX, made on demand).
inline QString sandboxTempTemplate()
{
    const QString sandbox = QString::fromLocal8Bit(qgetenv("PENDARA_SANDBOX"));
    if (sandbox.isEmpty())
        return QDir::tempPath() + QStringLiteral("/pendara-XXXXXX");
    QDir().mkpath(sandbox);
    return sandbox + QStringLiteral("/XXXXXX");
}
