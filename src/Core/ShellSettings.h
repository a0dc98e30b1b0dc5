#pragma once

// Settings of the installation that the shell's pages read: the backup password of the
// password recovery, the controller's FTP account and the waiting limits of the version
// reading and the software synchronisation.
//
// Each value comes from the environment when set there (the simulated pendant's run script
// and the tests), else from "./config/shell.ini" of the working folder, else its default.
// None is ever written to a log.
//
//   [login]   backupPassword=          (no default: without it every recovery is refused)
//   [ftp]     user=robot  password=123456  timeoutMs=15000
//   [version] readTimeoutMs=15000
//   [sync]    timeoutMs=600000

#include <QString>

namespace Pendara {
namespace shellSettings {

QString backupPassword();      // PENDARA_BACKUP_PASSWORD
QString ftpUser();             // PENDARA_FTP_USER
QString ftpPassword();         // PENDARA_FTP_PASSWORD
int ftpTimeoutMs();            // PENDARA_FTP_TIMEOUT_MS: longest silence of one FTP step
int versionReadTimeoutMs();    // PENDARA_VERSION_READ_TIMEOUT_MS
int syncTimeoutMs();           // PENDARA_SYNC_TIMEOUT_MS: longest whole synchronisation

// The file the values are read from.
QString settingsFile();

} // namespace shellSettings
} // namespace Pendara
