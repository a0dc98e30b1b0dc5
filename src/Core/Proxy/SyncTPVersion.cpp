/*
 * Brings the pendant's software package into line with the version the controller asks for, in one
 * run on a worker while synchronize() keeps the caller's event loop turning. runSync() goes
 * through the steps in a fixed order, and each one relies on what the earlier ones left: a cleaned
 * folder, a matching name, a verified archive, an unpacked folder and last the tag. An
 * unsuccessful step hands its code to fail(), which settles the reported reason and the tag file.
 * Two atomic flags, one for the time limit and one for the program's end, link the waiting thread
 * to the worker, which looks at them between steps, during transfers and between archive entries.
 */
#include "SyncTPVersion.h"

#include "PendantPath.h"
#include "PendaraTr.h"
#include "ShellSettings.h"

#include <LogHelper.h>
#include <PoolRun.h>

#include <Ambrel/GlobalContext.h>
#include <Hardel/Device.h>
#include <TarvixBusiness/IConnection.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/StatusChecks.h>
#include <TarvixUtil/Ftp.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTimer>
#include <QtGui/private/qzipreader_p.h>

#include <memory>

namespace {

constexpr unsigned long long kSyncStateMask = 0x1210;

QString withoutTrailingSlash(QString path)
{
    // The size test keeps the root path "/" as it is; "/a/b//" becomes "/a/b". Callers append
    // ".partial" to the result: with the slash left on, that would name a folder inside the
    // upgrade folder instead of one beside it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// An entry name that stays inside the folder it is unpacked into.
bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Any second character that is a colon is refused, so "C:x" and "C:/x" both fail here.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) // a drive letter
        return false;
    // Empty parts are skipped, so "a//b" counts as "a" and "b". Only a part that is exactly ".."
    // is refused; "a..b" passes as an ordinary name.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Archive numbers are stored low byte first and may start at any offset, so they are put together
// byte by byte. The bytes 50 4b 01 02 give 0x02014b50.
quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar *p) { return quint16(p[0] | p[1] << 8); }

// One central directory entry: the name's bytes untouched, and whether the entry is a Unix
// symbolic link.
struct RawEntry {
    QByteArray name;
    bool link = false;
};

// The entry names as the archive's central directory holds them. Qt's reader tidies names
// ("../a" becomes "a"), which would hide an entry that tries to leave the folder; the check
// must see them as written. False when the directory cannot be read.
bool readRawEntries(const QString &zip, QList<RawEntry> *entries)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The end record is 22 bytes long and may be followed by a comment of up to 65535 bytes, so it
    // has to begin within this tail. A shorter file is read whole.
    const qint64 tail = qMin<qint64>(size, 22 + 65535);
    if (!file.seek(size - tail))
        return false;
    const QByteArray end = file.read(tail);
    int at = -1;
    // The search runs backwards from the last place where a whole record fits, and takes the match
    // nearest the file's end. With fewer than 22 bytes the index starts negative, the loop does
    // not run and the function returns false.
    for (int i = end.size() - 22; i >= 0; --i) {
        if (le32(reinterpret_cast<const uchar *>(end.constData()) + i) == 0x06054b50) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    const uchar *eocd = reinterpret_cast<const uchar *>(end.constData()) + at;
    const int count = le16(eocd + 10);
    // Offset and size are held in 64 bits, so their sum in the test below cannot wrap round and
    // pass as a small number.
    const qint64 dirSize = le32(eocd + 12);
    const qint64 dirOffset = le32(eocd + 16);
    if (dirOffset + dirSize > size || !file.seek(dirOffset))
        return false;
    const QByteArray dir = file.read(dirSize);
    const uchar *p = reinterpret_cast<const uchar *>(dir.constData());
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        // The fixed part of an entry takes 46 bytes. It must lie wholly inside the bytes read
        // before any of its fields is used, and the signature shows that the previous step landed
        // on an entry.
        if (pos + 46 > dir.size() || le32(p + pos) != 0x02014b50)
            return false;
        const int nameLength = le16(p + pos + 28);
        const int extraLength = le16(p + pos + 30);
        const int commentLength = le16(p + pos + 32);
        const quint32 attributes = le32(p + pos + 38);
        const int hostSystem = p[pos + 5];
        if (pos + 46 + nameLength > dir.size())
            return false;
        RawEntry entry;
        entry.name = dir.mid(pos + 46, nameLength);
        // Host system 3 is Unix; there the upper 16 bits of the attributes hold the file mode, and
        // the type bits 0120000 mark a symbolic link. For other hosts these bits have no such
        // meaning, so the link flag stays false.
        entry.link = hostSystem == 3 && ((attributes >> 16) & 0170000) == 0120000;
        entries->append(entry);
        // Name, extra field and comment follow the fixed part, so a name of 10 bytes with nothing
        // after it moves on by 56.
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

} // namespace

SyncTPVersion::SyncTPVersion()
    : QObject(nullptr)
{
    // Keyed by result code; fail() and the successful end of runSync() use the same text for the
    // message bar and the status signal.
    m_results = {
        {Success, pendaraTr("示教器同步成功，请重启示教器以生效")},
        {StateRefused, pendaraTr("当前系统状态不允许同步示教器")},
        {CleanupFailed, pendaraTr("清理示教器残留同步文件失败")},
        {NoSpace, pendaraTr("示教器内存不足")},
        {NoPackage, pendaraTr("控制器没有对应的示教器升级包，请确认控制器版本")},
        {VerifyFailed, pendaraTr("示教器升级包校验失败")},
        {TimedOut, pendaraTr("同步示教器超时")},
        {NoMatch, pendaraTr("没有匹配的示教器升级包，请尝试使用示教器1.0升级")},
        {DownloadFailed, pendaraTr("下载示教器升级包失败")},
        {UnpackFailed, pendaraTr("解压示教器升级包失败")},
        {TagFailed, pendaraTr("创建示教器同步标识文件失败")},
        {Stopped, pendaraTr("示教器同步已中止")},
    };
    // The keys are the numbers runSync() looks up. A lookup with a key that is not here gives an
    // empty text, not an error, so both places must change together.
    m_steps = {
        {0, pendaraTr("检查系统状态")},
        {1, pendaraTr("清理示教器残留同步文件")},
        {2, pendaraTr("检查示教器内存")},
        {3, pendaraTr("统计控制器中示教器升级包信息")},
        {6, pendaraTr("查找匹配的示教器升级包")},
        {7, pendaraTr("下载示教器升级包")},
        {8, pendaraTr("解压示教器升级包")},
        {9, pendaraTr("创建示教器同步标识文件")},
    };
    // Without a controller both pointers stay null. The required version then stays empty and the
    // package folder lists as empty, so a run that passes the state check ends with NoPackage.
    if (TarvixBusiness::IController *controller = g_pContext->GetController()) {
        m_monitor = TarvixBusiness::business<TarvixBusiness::IMonitor>(controller, TarvixBusiness::Service_Monitor);
        m_connection = TarvixBusiness::business<TarvixBusiness::IConnection>(controller, TarvixBusiness::Service_Connection);
    }
}

SyncTPVersion::~SyncTPVersion()
{
    m_cancel = true;
}

QString SyncTPVersion::leftoverListFile() { return Pendara::pendantPath(QStringLiteral("/tmp/tversion.ini")); }
QString SyncTPVersion::packageFile() { return Pendara::pendantPath(QStringLiteral("/tmp/TeachPandent.zip")); }
QString SyncTPVersion::upgradeFolder() { return Pendara::pendantPath(QStringLiteral("/home/vyx/vyxdata/upgrade/")); }
QString SyncTPVersion::tagFile() { return Pendara::pendantPath(QStringLiteral("/home/vyx/vyxcfg/upgradeTag")); }

void SyncTPVersion::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    // An empty function brings back the query of the real volume. The worker reads this member
    // without a lock, so it must not be set during a run.
    m_freeSpace = std::move(probe);
}

int SyncTPVersion::synchronize()
{
    bool expected = false;
    // Test and claim are one atomic step, so two callers cannot both start a run. The -1 lies
    // outside the Result codes.
    if (!m_running.compare_exchange_strong(expected, true))
        return -1;
    // The flags are cleared only after the claim; done earlier, a refused second call would wipe
    // out the cancellation of the run in progress.
    m_cancel = false;
    m_stop = false;
    pendara::PoolRun<int> run([this] { return runSync(); });
    QFutureWatcher<int> watcher;
    QEventLoop loop;
    // Connected before the watcher gets its future, so that the end of a very short run still
    // reaches the loop.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // Past the limit the run is told to stop at its next step; the wait goes on until it has
    // (every FTP step has its own time-out), so no second run can overlap it.
    QTimer limit;
    limit.setSingleShot(true);
    // The timer fires in the caller's event loop and only raises the flag; the worker notices it
    // through shouldStop().
    connect(&limit, &QTimer::timeout, this, [this] { m_cancel = true; });
    limit.start(Pendara::shellSettings::syncTimeoutMs());
    watcher.setFuture(run.future());
    loop.exec(QEventLoop::AllEvents);
    if (!run.isFinished()) {
        // Only the application's quit ends the wait before the run does: the program is
        // ending. Every step and transfer of the run looks at the flag, so this is short.
        writeLog<spdlog::level::info>("sync: the program is ending, the synchronisation stops");
        m_stop = true;
        run.waitForFinished();
    }
    // The result is fetched before the claim is given up, so the next run can start only when this
    // one has ended.
    const int result = run.result();
    m_running = false;
    return result;
}

namespace {
// The pendant software synchronisation, as its messages report on it.
MessageKey syncKey() { return MessageKey("pendantSync"); }
} // namespace

// Settles the reason for every unsuccessful end of a run. The flags outrank the code passed in,
// and the program's end outranks the time limit: a download broken off by the limit arrives as
// DownloadFailed and is reported as TimedOut. After a plain StateRefused the tag stays, because
// that refusal comes before the clean-up and an earlier run's package is still in place.
int SyncTPVersion::fail(int code)
{
    if (m_stop)
        code = Stopped;
    else if (m_cancel)
        code = TimedOut;
    // A tag file may only point at a complete package: a failed run leaves none.
    if (code != StateRefused)
        QFile::remove(tagFile());
    // The box closes; the message bar keeps how the run ended, until a later run ends.
    popErrorMessage(syncKey(), ToPrintInfo | ToLog, "{}", m_results.value(code));
    emit sigSendSyncStatus(m_results.value(code));
    emit sigSendSyncResult(false);
    return code;
}

// Does the work on the pool thread, so its signals are emitted there. The flags are looked at
// before the longer steps; the TimedOut passed on then is provisional, as fail() turns it into
// Stopped when the program is ending.
int SyncTPVersion::runSync()
{
    auto cancelled = [this] { return shouldStop(); };

    emit sigSendSyncStep(m_steps.value(0));
    if (!checkSystemState())
        return fail(StateRefused);
    readRequiredVersion();

    if (cancelled())
        return fail(TimedOut);
    emit sigSendSyncStep(m_steps.value(1));
    if (cleanSyncLeftovers() != 0)
        return fail(CleanupFailed);
    emit sigSendSyncProgress(10);

    emit sigSendSyncStep(m_steps.value(2));
    // Both places need the fixed minimum of 81920 KiB (80 MiB): one for the unpacked files, the
    // other for the archive. They may lie on different volumes.
    if (!checkFreeSpace(Pendara::pendantPath(QStringLiteral("/home/vyx/vyxdata")), kFreeSpaceLimitKiB)
        || !checkFreeSpace(QFileInfo(packageFile()).path(), kFreeSpaceLimitKiB))
        return fail(NoSpace);
    emit sigSendSyncProgress(20);

    if (cancelled())
        return fail(TimedOut);
    emit sigSendSyncStep(m_steps.value(3));
    const QList<PackageInfo> packages = listPackageFolder();
    if (packages.isEmpty())
        return fail(NoPackage);
    // The package list says what each package must be; without it nothing is installed.
    const bool listRead = downloadFile(leftoverListFile(), packageListRemote()) == 0;
    emit sigSendSyncProgress(30);

    if (cancelled())
        return fail(TimedOut);
    emit sigSendSyncStep(m_steps.value(6));
    const QString name = findMatchingPackage(packages, m_required.version);
    if (name.isEmpty())
        return fail(NoMatch);
    // Starts out invalid, so a list that was not downloaded, cannot be opened or lacks the package
    // all end at the same test below.
    PackageCheck check;
    if (listRead) {
        QFile list(leftoverListFile());
        // At most 64 KiB of the list are read; an entry beyond that counts as absent.
        if (list.open(QIODevice::ReadOnly))
            check = packageCheckFromList(list.read(64 * 1024), name);
    }
    if (!check.isValid()) {
        writeLog<spdlog::level::err>("sync: the package list has no valid entry of {}", name);
        return fail(VerifyFailed);
    }
    // Now that the real size is known, the room for the archive is checked again with 1024 KiB to
    // spare, which also covers the remainder dropped by the division: 50000000 bytes ask for 48828
    // + 1024 = 49852 KiB.
    if (!checkFreeSpace(QFileInfo(packageFile()).path(), check.size / 1024 + 1024))
        return fail(NoSpace);
    emit sigSendSyncProgress(35);

    if (cancelled())
        return fail(TimedOut);
    emit sigSendSyncStep(m_steps.value(7));
    if (downloadFile(packageFile(), packageFolder() + name) != 0)
        return fail(DownloadFailed);
    const int verified = verifyPackage(packageFile(), check);
    if (verified != 0) {
        writeLog<spdlog::level::err>("sync: the downloaded package {} does not match its list entry ({})", name, verified);
        QFile::remove(packageFile());
        return fail(VerifyFailed);
    }
    emit sigSendSyncProgress(60);

    if (cancelled())
        return fail(TimedOut);
    emit sigSendSyncStep(m_steps.value(8));
    const int unpacked = unzipPackage(packageFile(), upgradeFolder());
    if (unpacked == -5)
        return fail(NoSpace);
    if (unpacked != 0)
        return fail(UnpackFailed);
    emit sigSendSyncProgress(95);

    // At this point the upgrade folder holds a complete package. fail() removes only the tag, so
    // the folder has to be removed here.
    if (cancelled()) {
        QDir(withoutTrailingSlash(upgradeFolder())).removeRecursively();
        return fail(TimedOut);
    }
    emit sigSendSyncStep(m_steps.value(9));
    // The tag comes last, when the folder it stands for is complete.
    if (writeSyncTag(tagFile()) != 0)
        return fail(TagFailed);

    // Has pending writes flushed to storage before the operator is told to restart the pendant.
    Hardel::Device::osSystem("sync");
    emit sigSendSyncProgress(100);
    popSuccessMessage(syncKey(), ToPrintInfo | ToLog, "{}", m_results.value(Success));
    emit sigSendSyncStatus(m_results.value(Success));
    emit sigSendSyncResult(true);
    return Success;
}

bool SyncTPVersion::checkSystemState()
{
    return TarvixBusiness::StatusChecks::getInstance().check(kSyncStateMask, true);
}

void SyncTPVersion::readRequiredVersion()
{
    // Without the monitor the version keeps its last value, at first empty. An empty version
    // matches nothing, because listPackageFolder() drops names without one.
    if (!m_monitor)
        return;
    m_required.version = QString::fromLocal8Bit(m_monitor->requiredPendantVersion().c_str());
    writeLog<spdlog::level::debug>("required pendant package version: {}", m_required.version);
}

// Returns 0 when nothing is left over, otherwise a negative code for the item that could not be
// removed. Items that do not exist count as cleaned.
int SyncTPVersion::cleanSyncLeftovers()
{
    if (QFile::exists(leftoverListFile()) && !QFile::remove(leftoverListFile()))
        return -1;
    if (QFile::exists(packageFile()) && !QFile::remove(packageFile()))
        return -2;
    // The tag goes before the folder it points at.
    if (QFileInfo::exists(tagFile()) && !QFile::remove(tagFile()))
        return -3;
    const QString folder = withoutTrailingSlash(upgradeFolder());
    // Must be the same name that unzipPackage() unpacks into, so that the remains of an
    // interrupted run are found.
    const QString staging = folder + QStringLiteral(".partial");
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        return -3;
    // An existing folder is emptied by removing and recreating it; a missing one is left for
    // unzipPackage() to create.
    if (QFileInfo::exists(folder)) {
        if (!QDir(folder).removeRecursively())
            return -3;
        if (!QDir().mkpath(folder))
            return -4;
    }
    return 0;
}

qint64 SyncTPVersion::freeBytes(const QString &path) const
{
    if (m_freeSpace)
        return m_freeSpace(path);
    // The volume of the nearest folder that exists.
    QFileInfo info(path);
    // Climbs until a folder exists or the root, which is its own parent, is reached. For "/a/b/c"
    // with only "/a" present it ends at "/a". The upgrade folder may not exist yet, and its volume
    // must still be found.
    while (!info.exists() && info.absolutePath() != info.absoluteFilePath())
        info = QFileInfo(info.absolutePath());
    QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

bool SyncTPVersion::checkFreeSpace(const QString &path, qint64 neededKiB)
{
    const qint64 available = freeBytes(path);
    // Unknown space counts as too little, so the run ends with NoSpace instead of filling a volume
    // blindly.
    if (available < 0) {
        writeLog<spdlog::level::err>("sync: no storage information for {}", path);
        return false;
    }
    // Compared as fractions, so a part of a KiB is not lost: for 81920 KiB, exactly 83886080 free
    // bytes are enough and one byte fewer is not.
    const double kib = double(available) / 1024.0;
    if (double(neededKiB) > kib) {
        writeLog<spdlog::level::err>("sync: {} KiB free at {}, {} KiB needed", qint64(kib), path, neededKiB);
        return false;
    }
    return true;
}

// An empty list stands for no connection, a failed log-in and a folder without packages alike;
// runSync() reports each as NoPackage unless a stop flag is set.
QList<PackageInfo> SyncTPVersion::listPackageFolder()
{
    QList<PackageInfo> packages;
    ftp::client client(0, 0, true);
    client.set_timeout_ms(Pendara::shellSettings::ftpTimeoutMs());
    client.set_stop_check([this] { return shouldStop(); });
    if (!m_connection)
        return packages;
    const std::string host = m_connection->controllerAddress();
    if (!client.connect(host, kControllerFtpPort, Pendara::shellSettings::ftpUser().toStdString(),
                        Pendara::shellSettings::ftpPassword().toStdString()).is_positive()) {
        writeLog<spdlog::level::err>("sync: the controller's FTP service refused the log-in or did not answer");
        return packages;
    }
    const ftp::file_list_reply listing = client.get_file_list(packageFolder().toStdString(), true);
    for (const std::string &raw : listing.get_file_list()) {
        const QString name = QString::fromLocal8Bit(raw.c_str());
        // Names from which no version can be read are left out, so other files in the folder do no
        // harm.
        const QString version = packageVersionFromName(name);
        if (!version.isEmpty())
            packages.append({name, version});
    }
    return packages;
}

// Opens a connection of its own for each file. The negative codes tell apart a missing connection
// object, a failed log-in and a failed transfer; runSync() tests only for 0.
int SyncTPVersion::downloadFile(const QString &local, const QString &remote)
{
    ftp::client client(0, 0, true);
    client.set_timeout_ms(Pendara::shellSettings::ftpTimeoutMs());
    client.set_stop_check([this] { return shouldStop(); });
    if (!m_connection)
        return -1;
    const std::string host = m_connection->controllerAddress();
    if (!client.connect(host, kControllerFtpPort, Pendara::shellSettings::ftpUser().toStdString(),
                        Pendara::shellSettings::ftpPassword().toStdString()).is_positive())
        return -2;
    QDir().mkpath(QFileInfo(local).absolutePath());
    if (!client.download_file_auto(local.toStdString(), remote.toStdString()))
        return -3;
    return 0;
}

QString SyncTPVersion::packageVersionFromName(const QString &name)
{
    // Takes what stands between the first "_SW_" and the first ".zip", case-sensitively. In
    // "X_SW_1.2.3.zip" the marker is at 1 and the ending at 10, so 5 characters from position 5
    // give "1.2.3".
    const int p = name.indexOf(QLatin1String("_SW_"));
    const int q = name.indexOf(QLatin1String(".zip"));
    if (p < 0 || q < 0)
        return QString();
    QString version;
    // The ending stands before the version, as in "a.zip_SW_2.0": everything after the marker is
    // taken, here "2.0".
    if (q < p + 4)
        version = name.mid(p + 4);
    else
        version = name.mid(p + 4, q - (p + 4));
    writeLog<spdlog::level::debug>("示教器升级包版本信息：{}", version);
    return version;
}

QString SyncTPVersion::findMatchingPackage(const QList<PackageInfo> &list, const QString &required)
{
    QString found;
    for (const PackageInfo &info : list) {
        // The versions must agree as text, character for character. The loop does not stop at a
        // match, so of several the last in the list wins.
        if (info.version == required)
            found = info.fileName;
    }
    return found;
}

PackageCheck SyncTPVersion::packageCheckFromList(const QByteArray &listText, const QString &name)
{
    PackageCheck check;
    bool inSection = false;
    for (const QByteArray &raw : listText.split('\n')) {
        // Trimming also removes the carriage return of lists with Windows line ends.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // The section name must equal the full file name. Each header sets the flag anew, so
            // the next package's section ends this one.
            inSection = QString::fromUtf8(line.mid(1, line.size() - 2)) == name;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "size") {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            // A size that is no number or is negative becomes -1, which isValid() refuses. When a
            // key is repeated, its last value counts, even if that one is unusable.
            check.size = ok && size >= 0 ? size : -1;
        } else if (key == "sha256") {
            // Put in lower case because verifyPackage() compares it byte for byte with the output
            // of toHex(), which is lower case. The length of 64 is left to isValid().
            const QByteArray hex = value.toLower();
            const bool isHex = std::all_of(hex.begin(), hex.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            });
            check.sha256 = isHex ? hex : QByteArray();
        }
    }
    return check;
}

int SyncTPVersion::verifyPackage(const QString &file, const PackageCheck &check)
{
    QFile package(file);
    if (!package.open(QIODevice::ReadOnly))
        return -1;
    // The cheap comparison comes first, so a truncated download is refused without hashing it.
    if (package.size() != check.size)
        return -2;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through to its end piece by piece; a read error counts as an unreadable file,
    // not as a wrong checksum.
    if (!hash.addData(&package))
        return -1;
    return hash.result().toHex() == check.sha256 ? 0 : -3;
}

int SyncTPVersion::unzipPackage(const QString &zip, const QString &folder)
{
    if (!QFileInfo::exists(zip))
        return -1;
    const QString target = withoutTrailingSlash(folder);
    if (!QFileInfo(target).isDir() && !QDir().mkpath(target))
        return -2;
    QZipReader reader(zip, QIODevice::ReadOnly);
    if (reader.status() != QZipReader::NoError || !reader.isReadable())
        return -3;

    // Every entry is checked before anything is written, by its name as the archive holds it.
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    QList<RawEntry> raw;
    // Both readings must find the same number of entries. If they differ, the names checked would
    // not be the full set that Qt's reader unpacks.
    if (entries.isEmpty() || !readRawEntries(zip, &raw) || raw.size() != entries.size()) {
        writeLog<spdlog::level::err>("sync: the package's entry list cannot be read");
        reader.close();
        return -4;
    }
    for (const RawEntry &entry : qAsConst(raw)) {
        const QString name = QString::fromUtf8(entry.name);
        QString bare = name;
        // Folder entries end in a slash; it is taken off so that the check sees the bare name.
        while (bare.endsWith(QLatin1Char('/')))
            bare.chop(1);
        if (entry.link || !isSafeEntryName(bare)) {
            writeLog<spdlog::level::err>("sync: refused package entry {}", name);
            reader.close();
            return -4;
        }
    }
    qint64 unpackedSize = 0;
    // The second pass checks the names as Qt's reader gives them, since these form the paths
    // written to, and adds up the unpacked sizes.
    for (const QZipReader::FileInfo &entry : entries) {
        if (entry.isSymLink || (!entry.isDir && !entry.isFile) || !isSafeEntryName(entry.filePath)) {
            writeLog<spdlog::level::err>("sync: refused package entry {}", entry.filePath);
            reader.close();
            return -4;
        }
        unpackedSize += qMax<qint64>(entry.size, 0);
    }
    // The target exists by now, so this is the space of the volume that receives the files. An
    // unknown value is treated as no room.
    const qint64 available = freeBytes(target);
    if (available < 0 || unpackedSize > available) {
        reader.close();
        return -5;
    }

    // Unpacked beside the upgrade folder, then put in its place: the folder holds a complete
    // package or nothing.
    const QString staging = target + QStringLiteral(".partial");
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) {
        reader.close();
        return -2;
    }
    bool ok = true;
    for (const QZipReader::FileInfo &entry : entries) {
        const QString path = staging + QLatin1Char('/') + QDir::cleanPath(entry.filePath);
        if (entry.isDir) {
            ok = QDir().mkpath(path);
        } else {
            const QByteArray data = reader.fileData(entry.filePath);
            // A length other than the one listed marks the entry as damaged; an empty result is
            // right only for an empty file.
            if (data.size() != entry.size || (data.isEmpty() && entry.size != 0)) {
                ok = false;
            } else {
                // An archive may hold a file without an entry for its folder, so the folder is
                // created here as well.
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile out(path);
                ok = out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
                out.close();
                // Written data may still be buffered until close(), so a full volume can show up
                // only then; hence the error is looked at afterwards.
                ok = ok && out.error() == QFileDevice::NoError;
            }
        }
        // The next entry overwrites ok, so a failure has to leave the loop at once.
        if (!ok || shouldStop())
            break;
    }
    reader.close();
    // Also drops a complete staging folder when a stop was asked for meanwhile. The target has not
    // been touched yet.
    if (!ok || shouldStop()) {
        QDir(staging).removeRecursively();
        return -4;
    }
    // The rename does not replace an existing folder, so the old one goes first. Staging lies
    // beside it under the same parent, which lets the whole package move in one step.
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        return -2;
    }
    return 0;
}

int SyncTPVersion::writeSyncTag(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    if (file.write("true", 4) != 4)
        return -1;
    // Only commit() puts the file in its place; after an earlier return the unfinished data is
    // discarded and no partial tag appears.
    return file.commit() ? 0 : -1;
}
