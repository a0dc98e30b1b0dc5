#pragma once

// The controller's file store, served by the controller's FTP service (a real pyftpdlib
// server over this folder: platform/Simulator/ftp/serve_ftp_store.py, started by
// scripts/run-pendant.sh and by the tests).  The simulator seeds it when the context starts:
// the pendant software package the controller offers ("Pendara/", named "<prefix>_SW_<version>.zip")
// with its package list ("robot/teach_ver/tversion.ini": size and SHA-256 per package), and
// the controller's parameter folders ("TecParameter/" ...).  Tests read and change it here.
// System code never includes this header.
//
// Paths are relative to the store root and use "/"; a path that leaves the store (absolute,
// "..") is refused.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace ftp {

// PENDARA_FTP_ROOT when set, else "<PENDARA_SANDBOX>/controller/ftp", else a folder of the
// system's temporary folder.  setStoreRoot() overrides both (empty: back to the default).
QString storeRoot();
void setStoreRoot(const QString& folder);

// The folder the pendant lists for its software, and the package list beside it.
inline QString packageFolder() { return QStringLiteral("Pendara"); }
inline QString packageListPath() { return QStringLiteral("robot/teach_ver/tversion.ini"); }
QStringList parameterFolders();             // "TecParameter", ...

// "TP_SW_<version>.zip"
QString packageName(const std::string& version);

// One entry of a package: a relative path and its bytes, or a symbolic link to `linkTarget`
// when that is set (for packages that must be refused).
struct PackageEntry {
    std::string path;
    QByteArray data;
    std::string linkTarget;
};

// A zip archive (stored, no compression) holding the entries in order.  Names are taken as
// given, so a test can build entries with ".." or absolute paths.
QByteArray buildPackage(const std::vector<PackageEntry>& entries);
// The package the simulator offers for a version: a small pendant program tree.
std::vector<PackageEntry> defaultPackageEntries(const std::string& version);

// Makes the store's folders and, when they are missing, the package of the state's required
// pendant version and its package-list entry.  Leaves existing files alone.  False when the
// store folder cannot be made.
bool seed();
// Empties the store and seeds it again.
bool reseed();

// Files of the store.
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path, bool* ok = nullptr);
bool exists(const QString& path);
bool removeFile(const QString& path);
QStringList list(const QString& folder);    // entry names, sorted
QString absolutePath(const QString& path);  // empty when refused

// Writes the package into "Pendara/" and its size and SHA-256 into the package list
// (replacing an earlier entry of that name).
bool publishPackage(const QString& name, const QByteArray& data);
// Sets the package list's entry of a package by hand (size, hex SHA-256).
bool setPackageListEntry(const QString& name, qint64 size, const QByteArray& sha256Hex);
bool removePackageListEntry(const QString& name);

} // namespace ftp
} // namespace sim
