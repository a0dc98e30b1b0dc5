/*
 * Looks up each setting afresh on every call, environment first, then the ini file, then the
 * default. The accessors differ only in their names and defaults; number() adds a range check on
 * top of value().
 */
#include "ShellSettings.h"

#include <QSettings>

namespace Pendara {
namespace shellSettings {

namespace {

QString value(const char *environment, const QString &key, const QString &fallback)
{
    // A variable that is set but empty still wins: the result is then an empty string, not the
    // file's value or the fallback.
    if (qEnvironmentVariableIsSet(environment))
        return qEnvironmentVariable(environment);
    QSettings file(settingsFile(), QSettings::IniFormat);
    return file.value(key, fallback).toString();
}

int number(const char *environment, const QString &key, int fallback)
{
    bool ok = false;
    const int parsed = value(environment, key, QString::number(fallback)).toInt(&ok);
    // Text that is no integer, zero and negative numbers all give the fallback: "abc" or "0" for
    // the FTP timeout yields 15000, "200" yields 200.
    return ok && parsed > 0 ? parsed : fallback;
}

} // namespace

QString settingsFile()
{
    return QStringLiteral("./config/shell.ini");
}

QString backupPassword()
{
    return value("PENDARA_BACKUP_PASSWORD", QStringLiteral("login/backupPassword"), QString());
}

QString ftpUser()
{
    return value("PENDARA_FTP_USER", QStringLiteral("ftp/user"), QStringLiteral("robot"));
}

QString ftpPassword()
{
    return value("PENDARA_FTP_PASSWORD", QStringLiteral("ftp/password"), QStringLiteral("123456"));
}

int ftpTimeoutMs()
{
    return number("PENDARA_FTP_TIMEOUT_MS", QStringLiteral("ftp/timeoutMs"), 15000);
}

int versionReadTimeoutMs()
{
    return number("PENDARA_VERSION_READ_TIMEOUT_MS", QStringLiteral("version/readTimeoutMs"), 15000);
}

int syncTimeoutMs()
{
    return number("PENDARA_SYNC_TIMEOUT_MS", QStringLiteral("sync/timeoutMs"), 600000);
}

} // namespace shellSettings
} // namespace Pendara
