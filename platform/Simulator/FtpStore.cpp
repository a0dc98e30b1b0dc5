// The controller's file store: a folder that the loopback FTP server serves.

#include "FtpStore.h"

#include "Sim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace sim {
namespace ftp {

namespace {

// Keeps a folder tree that stands for the controller's files, and builds the pendant packages
// offered in it. Relative paths go through resolve(), which turns them into absolute ones under
// storeRoot() or into an empty string that callers treat as a refusal. seed() creates the folders
// and, if a pendant version is required, publishes a package for it: buildPackage() makes the ZIP
// in memory, publishPackage() writes it and then records its size and hash in the package list.
// The list is a text file that is read, changed and rewritten whole. The mutex guards the root
// override.
std::mutex g_mutex;
// Empty means that no override is set and the environment decides.
QString g_rootOverride;

// A path inside the store, or empty when it would leave it.
QString resolve(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return QString();
    // Cleaning comes before the check so that inner steps upwards are folded first: "a/../../b"
    // becomes "../b" and is refused, while "a/../b" becomes "b" and is accepted.
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return QString();
    const QString root = storeRoot();
    return cleaned == QLatin1String(".") || cleaned.isEmpty() ? root : root + QLatin1Char('/') + cleaned;
}

// Table-driven CRC-32 as ZIP requires it. Empty data gives 0, because the start value and the
// final inversion cancel out.
quint32 crc32(const QByteArray& data)
{
    static quint32 table[256];
    static std::once_flag once;
    // The table is filled once, even if several threads make the first call together.
    std::call_once(once, [] {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    });
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Low half first, so the value is little-endian throughout: 0x04034b50 is written as 50 4b 03 04.
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// The package list: sections named by package file, in file order.
struct ListSection {
    QString name;
    QStringList lines;
};

// Lines before the first section go to the header if the caller wants it, and blank lines are
// dropped. An unreadable list gives no sections, the same as an empty one.
std::vector<ListSection> readList(QByteArray* header)
{
    std::vector<ListSection> sections;
    const QByteArray text = readFile(packageListPath());
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2), {}});
        } else if (!sections.empty()) {
            if (!line.isEmpty())
                sections.back().lines << line;
        } else if (header && !line.isEmpty()) {
            header->append(raw.trimmed()).append('\n');
        }
    }
    return sections;
}

// Rewrites the whole list, so a caller must pass back the header and the sections it wants to
// keep.
bool writeList(const QByteArray& header, const std::vector<ListSection>& sections)
{
    QByteArray out = header.isEmpty()
        ? QByteArray("; Pendant software packages offered in Pendara/: size in bytes and SHA-256.\n")
        : header;
    for (const ListSection& s : sections) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const QString& line : s.lines)
            out += line.toUtf8() + '\n';
    }
    return writeFile(packageListPath(), out);
}

} // namespace

// The first source that is set wins: the override, PENDARA_FTP_ROOT, PENDARA_SANDBOX, then the
// temporary folder. With only PENDARA_SANDBOX=/tmp/box the root is /tmp/box/controller/ftp. The
// environment is read again on each call that finds no override.
QString storeRoot()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    const QByteArray env = qgetenv("PENDARA_FTP_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(QFile::decodeName(env));
    const QByteArray sandbox = qgetenv("PENDARA_SANDBOX");
    if (!sandbox.isEmpty())
        return QDir::cleanPath(QFile::decodeName(sandbox)) + QStringLiteral("/controller/ftp");
    return QDir::tempPath() + QStringLiteral("/pendara-controller-ftp");
}

// An empty folder removes the override. Files already in the old root are not moved.
void setStoreRoot(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rootOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QStringList parameterFolders()
{
    return {QStringLiteral("TecParameter"), QStringLiteral("robot/teach_ver"),
            QStringLiteral("robot/config")};
}

QString packageName(const std::string& version)
{
    return QStringLiteral("TP_SW_") + QString::fromStdString(version) + QStringLiteral(".zip");
}

// Writes a local header and the data for each entry while collecting the matching central records,
// then appends those and the end record. Sizes and offsets are 32 bits and the entry count 16
// bits, so the package has to stay within the plain ZIP limits.
QByteArray buildPackage(const std::vector<PackageEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    const quint16 dosTime = 0;
    // The year counts from 1980, so 46 stands for 2026, followed by month and day. A fixed time
    // keeps the bytes, and so the SHA-256, the same for the same entries.
    const quint16 dosDate = (46 << 9) | (1 << 5) | 1; // 2026-01-01
    for (const PackageEntry& e : entries) {
        const QByteArray name = QByteArray::fromStdString(e.path);
        const bool link = !e.linkTarget.empty();
        // A link is stored as an entry whose content is its target path; the entry's own data is
        // ignored.
        const QByteArray data = link ? QByteArray::fromStdString(e.linkTarget) : e.data;
        const bool folder = !link && name.endsWith('/');
        const quint32 crc = crc32(data);
        // Taken before the local header is written, because the central record must point at that
        // header.
        const quint32 offset = quint32(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);                    // names in UTF-8
        put16(out, 0);                         // stored
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        // Compressed and uncompressed size are equal because the data is stored as it is.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);         // made on Unix: the mode below counts
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(name.size()));
        // Four empty fields: extra length, comment length, disk number and internal attributes.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix type and permissions go in the upper 16 bits, and 0x10 is the DOS folder flag.
        // A plain file gets 0x81A4 << 16.
        const quint32 mode = link ? 0120777 : folder ? 040755 : 0100644;
        put32(central, (mode << 16) | (folder ? 0x10 : 0));
        put32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

std::vector<PackageEntry> defaultPackageEntries(const std::string& version)
{
    const QByteArray v = QByteArray::fromStdString(version);
    return {
        {"Pendara/", {}, {}},
        {"Pendara/TeachPadVersion.ini", "[TeachPadVersion]\nVersion=TP_V" + v + "\n", {}},
        {"Pendara/bin/Pendara", "simulated pendant program " + v + "\n", {}},
        {"Pendara/config/LogLevel.json", "{\"level\": 2}\n", {}},
        {"Pendara/static_config/layout/README", "layout files of " + v + "\n", {}},
    };
}

// Without a required version only the folders are made. A package already there is kept, and its
// list entry is not touched.
bool seed()
{
    const QString root = storeRoot();
    QDir dir;
    if (!dir.mkpath(root))
        return false;
    dir.mkpath(root + QLatin1Char('/') + packageFolder());
    for (const QString& folder : parameterFolders())
        dir.mkpath(root + QLatin1Char('/') + folder);
    const std::string version = state().requiredPendantVersion;
    if (version.empty())
        return true;
    const QString name = packageName(version);
    const QString package = packageFolder() + QLatin1Char('/') + name;
    if (!exists(package))
        return publishPackage(name, buildPackage(defaultPackageEntries(version)));
    return true;
}

// Deletes everything under the root, including files this code did not put there.
bool reseed()
{
    QDir(storeRoot()).removeRecursively();
    return seed();
}

// The root itself is refused as a target, and missing parent folders are created.
bool writeFile(const QString& path, const QByteArray& data)
{
    const QString target = resolve(path);
    if (target.isEmpty() || target == storeRoot())
        return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    // QSaveFile replaces the target only here, so a failure leaves the old file in place. An
    // earlier write error also makes commit() return false.
    return file.commit();
}

// The ok flag tells an empty file from one that could not be opened, as both return no data.
QByteArray readFile(const QString& path, bool* ok)
{
    const QString target = resolve(path);
    QFile file(target);
    const bool opened = !target.isEmpty() && file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

bool exists(const QString& path)
{
    const QString target = resolve(path);
    return !target.isEmpty() && QFileInfo::exists(target);
}

bool removeFile(const QString& path)
{
    const QString target = resolve(path);
    if (target.isEmpty() || target == storeRoot())
        return false;
    const QFileInfo info(target);
    // A link to a folder is removed as a link; recursing into it would delete what it points to.
    if (info.isDir() && !info.isSymLink())
        return QDir(target).removeRecursively();
    return QFile::remove(target);
}

// Sorted by name. Hidden entries are left out, and a refused path looks the same as an empty
// folder.
QStringList list(const QString& folder)
{
    const QString target = resolve(folder);
    if (target.isEmpty())
        return {};
    return QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QString absolutePath(const QString& path)
{
    return resolve(path);
}

// The file is written before the list, so a failed write adds no entry. If only the list fails,
// the result is false but the package stays in the store.
bool publishPackage(const QString& name, const QByteArray& data)
{
    if (!writeFile(packageFolder() + QLatin1Char('/') + name, data))
        return false;
    return setPackageListEntry(name, data.size(),
                               QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Replaces all lines of the section with that name, or appends a new section at the end.
bool setPackageListEntry(const QString& name, qint64 size, const QByteArray& sha256Hex)
{
    QByteArray header;
    std::vector<ListSection> sections = readList(&header);
    const QStringList lines{QStringLiteral("size=%1").arg(size),
                            QStringLiteral("sha256=") + QString::fromLatin1(sha256Hex)};
    bool replaced = false;
    for (ListSection& s : sections) {
        if (s.name == name) {
            s.lines = lines;
            replaced = true;
        }
    }
    if (!replaced)
        sections.push_back({name, lines});
    return writeList(header, sections);
}

// Returns false when the name is not listed, without rewriting the list, and also when the rewrite
// fails. The package file itself stays.
bool removePackageListEntry(const QString& name)
{
    QByteArray header;
    std::vector<ListSection> sections = readList(&header);
    const auto before = sections.size();
    sections.erase(std::remove_if(sections.begin(), sections.end(),
                                  [&](const ListSection& s) { return s.name == name; }),
                   sections.end());
    return sections.size() != before && writeList(header, sections);
}

} // namespace ftp
} // namespace sim
