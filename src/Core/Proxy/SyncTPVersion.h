#pragma once

// Fetches the pendant software package that the controller requires from the controller's
// FTP service and prepares it for installation at the pendant's next start: checks the
// controller state, clears what an earlier run left, checks the free space, lists the offered
// packages and the controller's package list, picks and downloads the package, verifies its
// size and SHA-256 against the package list, unpacks it safely into the upgrade folder and
// writes the upgrade tag file. Steps, progress and the result go out as signals from the
// worker the run uses.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace TarvixBusiness {
class IConnection;
class IMonitor;
}

struct PackageInfo {
    QString fileName;
    QString version;
};

// The size and the SHA-256 (lower-case hex) of one package, as the controller lists them.
struct PackageCheck {
    qint64 size = -1;
    QByteArray sha256;
    bool isValid() const { return size >= 0 && sha256.size() == 64; }
};

class SyncTPVersion : public QObject
{
    Q_OBJECT

public:
    enum Result {
        Success = 0,
        StateRefused = 1,
        CleanupFailed = 2,
        NoSpace = 3,
        NoPackage = 4,
        VerifyFailed = 5,   // the package is not in the package list or differs from it
        TimedOut = 6,       // the whole run took longer than its limit
        NoMatch = 7,
        DownloadFailed = 8,
        UnpackFailed = 9,
        TagFailed = 10,
        Stopped = 11,       // the program is ending: the run stopped at its next step
    };

    // Available bytes of the volume that holds a path; -1 when unknown.
    using FreeSpaceProbe = std::function<qint64(const QString &path)>;

    SyncTPVersion();
    ~SyncTPVersion() override;

    // Runs one synchronisation on the global pool while the caller waits in a local event
    // loop; returns the result code. A call while a run is in progress returns -1. When the
    // application quits meanwhile (which ends every local event loop), the run stops at its
    // next step, an FTP transfer at once, and the call returns soon with Stopped.
    int synchronize();
    bool isRunning() const { return m_running; }

    // Tests replace the free-space answer of the volumes.
    void setFreeSpaceProbe(FreeSpaceProbe probe);

    static constexpr int kFreeSpaceLimitKiB = 81920;
    static constexpr int kControllerFtpPort = 7777;

    // The pendant's own paths, through the sandbox root.
    static QString leftoverListFile();   // "/tmp/tversion.ini": the package list, downloaded
    static QString packageFile();        // "/tmp/TeachPandent.zip"
    static QString upgradeFolder();      // "/home/vyx/vyxdata/upgrade/"
    static QString tagFile();            // "/home/vyx/vyxcfg/upgradeTag"
    static QString packageFolder() { return QStringLiteral("./Pendara/"); }
    static QString packageListRemote() { return QStringLiteral("/robot/teach_ver/tversion.ini"); }

    static QString packageVersionFromName(const QString &name);
    static QString findMatchingPackage(const QList<PackageInfo> &list, const QString &required);
    // The entry of `name` in a package list ("[name]" then "size=" and "sha256=").
    static PackageCheck packageCheckFromList(const QByteArray &listText, const QString &name);
    // 0, or -1 missing file, -2 size differs, -3 checksum differs.
    static int verifyPackage(const QString &file, const PackageCheck &check);
    // Unpacks into `folder` only when every entry stays inside it (no "..", no absolute
    // path, no link) and the whole package is readable; nothing is left half-unpacked.
    // 0, -1 no file, -2 folder, -3 not readable, -4 an unsafe or damaged entry, -5 no room.
    int unzipPackage(const QString &zip, const QString &folder);
    // Writes "true" atomically; 0 or -1.
    static int writeSyncTag(const QString &path);

signals:
    void sigSendSyncStep(QString msg);
    void sigSendSyncStatus(QString msg);
    void sigSendSyncProgress(int progress);
    void sigSendSyncResult(bool ret);

private:
    int runSync();
    int fail(int code);
    bool shouldStop() const { return m_cancel || m_stop; }
    bool checkSystemState();
    void readRequiredVersion();
    int cleanSyncLeftovers();
    bool checkFreeSpace(const QString &path, qint64 neededKiB);
    QList<PackageInfo> listPackageFolder();
    int downloadFile(const QString &local, const QString &remote);
    qint64 freeBytes(const QString &path) const;

    QMap<int, QString> m_results;
    QMap<int, QString> m_steps;
    TarvixBusiness::IMonitor *m_monitor = nullptr;        // not owned
    TarvixBusiness::IConnection *m_connection = nullptr;  // not owned
    PackageInfo m_required;
    FreeSpaceProbe m_freeSpace;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};  // past the run's time limit
    std::atomic<bool> m_stop{false};    // the program is ending
};
