/*
 * Builds zip archives and unpacks them so that a failed run is rolled back as far as possible.
 * packageSources turns an update configuration into an ordered list of sources in the form
 * writeZip takes; writeZip passes them one by one to addEntry, filling a ".part" file that gets
 * its final name only on success. extractZip walks an archive twice, first checking names and
 * links with nothing written, then creating folders and files while an UnpackRecord notes the
 * changes. Failures are described in the error string.
 */
#include "UpdatePackage.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace havrek {

namespace {

// The high byte, 3, marks Unix as the creating system, so the top 16 bits of external_fa can be
// read as a file mode; isLinkEntry tests the same byte.
constexpr unsigned kMadeByUnix = 3u << 8 | 20u;

zip_fileinfo infoFor(const struct stat &st, bool folder)
{
    zip_fileinfo zi{};
    std::tm tm{};
    const time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    zi.tmz_date.tm_sec = unsigned(tm.tm_sec);
    zi.tmz_date.tm_min = unsigned(tm.tm_min);
    zi.tmz_date.tm_hour = unsigned(tm.tm_hour);
    zi.tmz_date.tm_mday = unsigned(tm.tm_mday);
    zi.tmz_date.tm_mon = unsigned(tm.tm_mon);
    zi.tmz_date.tm_year = unsigned(tm.tm_year + 1900);
    // The mask drops setuid, setgid and sticky bits. A file of mode 0644 gives 0100644, which is
    // 0x81A4, and so 0x81A40000 after the shift; a folder gives 0x41ED0010, where 0x10 is the DOS
    // directory flag.
    const unsigned mode = folder ? (S_IFDIR | 0755u) : (S_IFREG | (unsigned(st.st_mode) & 0777u));
    zi.external_fa = uLong(mode) << 16 | (folder ? 0x10u : 0u);
    return zi;
}

bool addEntry(zipFile zf, const ZipSource &src, int level, std::string &error)
{
    struct stat st{};
    // An empty file path marks a folder entry. The rest of st may then stay zero, because infoFor
    // takes only the time from it for a folder.
    const bool folder = src.file.empty();
    if (folder) {
        st.st_mtime = std::time(nullptr);
    } else if (::stat(src.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + src.file;
        return false;
    }
    const zip_fileinfo zi = infoFor(st, folder);
    // Zip64 has to be chosen before any data is written, hence from the stat size. 0xffffffff
    // itself already needs it, since the 32-bit size field reserves that value as a marker.
    const bool zip64 = !folder && st.st_size >= 0xffffffffLL;
    // Negative window bits ask for raw deflate without a zlib header, as zip entries require.
    // Folders are stored with method 0 and get no data.
    if (zipOpenNewFileInZip4_64(zf, src.entry.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                folder ? 0 : Z_DEFLATED, folder ? 0 : level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0, zip64 ? 1 : 0) != ZIP_OK) {
        error = "cannot add " + src.entry;
        return false;
    }
    bool ok = true;
    if (!folder) {
        FILE *in = std::fopen(src.file.c_str(), "rb");
        if (!in) {
            error = "cannot read " + src.file;
            ok = false;
        } else {
            std::unique_ptr<char[]> buf(new char[1 << 16]);
            std::size_t n;
            while (ok && (n = std::fread(buf.get(), 1, 1 << 16, in)) > 0)
                ok = zipWriteInFileInZip(zf, buf.get(), unsigned(n)) == ZIP_OK;
            if (std::ferror(in))
                ok = false;
            std::fclose(in);
            if (!ok && error.empty())
                error = "cannot pack " + src.file;
        }
    }
    // The entry is closed first, so that it is closed even after a failed read or write; ok is
    // only joined afterwards.
    return zipCloseFileInZip(zf) == ZIP_OK && ok;
}

bool isLinkEntry(const unz_file_info64 &info)
{
    // The mode bits mean something only for archives made on Unix. A link with mode 0120777 has
    // 0xA1FF in the upper half of external_fa.
    const unsigned madeBy = unsigned(info.version) >> 8;
    return madeBy == 3 && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

// Zip names made elsewhere may use backslashes. safeEntryName and extractZip both go through here,
// so the name that is checked is split the same way as the name that is written.
std::string normalised(std::string name)
{
    for (char &c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// Creates the folders of rel below dest, refusing any that exists as a link.
bool makeParents(const fs::path &dest, const fs::path &rel, std::string &error)
{
    fs::path at = dest;
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        // The last component is left to the caller: "a/b/c.bin" creates a and a/b only.
        if (std::next(it) == rel.end())
            break;
        at /= *it;
        std::error_code ec;
        // symlink_status looks at the link itself, so a link to a folder is refused rather than
        // followed out of dest. The later tests use this same st, taken before any creation.
        const auto st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st)) {
            error = "refusing a path through the link " + at.string();
            return false;
        }
        if (!fs::exists(st) && !fs::create_directory(at, ec)) {
            error = "cannot create " + at.string();
            return false;
        }
        if (fs::exists(st) && !fs::is_directory(st)) {
            error = at.string() + " is not a folder";
            return false;
        }
    }
    return true;
}

bool extractCurrent(unzFile uf, const fs::path &target, std::string &error)
{
    if (unzOpenCurrentFile(uf) != UNZ_OK) {
        error = "cannot open entry for " + target.string();
        return false;
    }
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        unzCloseCurrentFile(uf);
        error = "refusing to write through the link " + target.string();
        return false;
    }
    // The data goes to a neighbour in the same folder, so the final rename stays on one file
    // system and the target keeps its old content until everything has been read and checked.
    const std::string tmp = target.string() + ".part";
    FILE *out = std::fopen(tmp.c_str(), "wb");
    bool ok = out != nullptr;
    std::unique_ptr<char[]> buf(new char[1 << 16]);
    int n = 0;
    while (ok && (n = unzReadCurrentFile(uf, buf.get(), 1 << 16)) > 0)
        ok = std::fwrite(buf.get(), 1, std::size_t(n), out) == std::size_t(n);
    if (n < 0)
        ok = false;
    const bool crcOk = unzCloseCurrentFile(uf) == UNZ_OK;  // checks the CRC of what was read
    // fclose can report a write that failed only on flushing, so its result counts; it stands
    // before ok so that the file is closed in any case.
    if (out)
        ok = std::fclose(out) == 0 && ok;
    ok = ok && crcOk && std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        error = "cannot unpack " + target.string();
    }
    return ok;
}

} // namespace

// Accepts only relative names without a ".." component. Absolute paths and drive prefixes such as
// "C:x" fail, and a backslash counts as a separator.
bool safeEntryName(const std::string &raw)
{
    const std::string name = normalised(raw);
    if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':'))
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        // The whole component must equal "..": "a/../b" fails at its second piece, while "a..b"
        // passes. A trailing slash only yields an empty last piece.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool writeZip(const std::string &path, const std::vector<ZipSource> &sources, int level, std::string &error)
{
    const std::string part = path + ".part";
    std::remove(part.c_str());
    zipFile zf = zipOpen64(part.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        error = "cannot create " + part;
        return false;
    }
    bool ok = true;
    for (const auto &src : sources) {
        if (!addEntry(zf, src, level, error)) {
            ok = false;
            break;
        }
    }
    // zipClose writes the central directory and frees the handle, so it must run even after a
    // failed entry, and before the rename.
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        ok = false;
    }
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

std::vector<ZipSource> packageSources(const UpdateCfg &req, std::vector<std::string> &missing)
{
    const fs::path f(req.firmware_path);
    const fs::path bsp = f / "bsp_image";
    std::vector<ZipSource> out;
    auto need = [&](const std::string &entry, const fs::path &file) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            missing.push_back(file.string());
        // The file is listed even when it is missing, so the caller should look at missing first;
        // writeZip would stop at an entry it cannot read.
        out.push_back({entry, file.string()});
    };
    out.push_back({"update_package/bsp_image/", {}});
    const int m = req.update_mode;
    if ((m == 1 || m == 2 || m == 5 || m == 6) && req.cmd_code != kCmdUsbImage)
        need("update_package/bsp_image/bsp.zip", bsp / "bsp.zip");
    need("update_package/bsp_image/hw_info.config", bsp / "hw_info.config");
    need("update_package/bsp_image/vyx_bsp_update.sh", bsp / "vyx_bsp_update.sh");
    need("update_package/update.cfg", f / "update.cfg");
    out.push_back({"update_package/product_image/", {}});

    const fs::path product = f / "product_image";
    std::error_code ec;
    // An absent product folder is not reported in missing; the result then holds just the empty
    // product_image/ entry.
    if (!fs::is_directory(product, ec)) {
        std::printf("Not exists%s\n", product.c_str());
        return out;
    }
    std::vector<ZipSource> tree;
    // Linked folders are not descended into. Calls in the body overwrite ec, but increment sets it
    // again just before the test, so the loop ends on a failed walk and the check below sees that
    // error.
    for (auto it = fs::recursive_directory_iterator(product, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto st = it->symlink_status(ec);
        const std::string rel = fs::relative(it->path(), product, ec).generic_string();
        const std::string name = "update_package/product_image/" + rel;
        if (fs::is_symlink(st)) {
            std::printf("Skip link %s\n", name.c_str());
            continue;
        }
        if (fs::is_directory(st)) {
            std::printf("Add %s/\n", name.c_str());
            tree.push_back({name + "/", {}});
        } else if (fs::is_regular_file(st)) {
            std::printf("Add %s\n", name.c_str());
            tree.push_back({name, it->path().string()});
        }
    }
    if (ec)
        missing.push_back(product.string());
    out.insert(out.end(), tree.begin(), tree.end());
    return out;
}

namespace {

// An entry's name, or false when it does not fit the buffer whole (it would be cut and
// left without its terminating NUL).
bool entryName(unzFile uf, unz_file_info64 &info, std::vector<char> &buffer, std::string &name)
{
    if (unzGetCurrentFileInfo64(uf, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // The buffer has kMaxEntryName + 1 bytes, so a name of kMaxEntryName characters fits with its
    // NUL and one character more is rejected.
    if (info.size_filename >= buffer.size())
        return false;
    name.assign(buffer.data(), std::size_t(info.size_filename));
    return true;
}

// A second name for a file about to be replaced, so that a failed unpack can put it back;
// empty when none can be made.  A hard link costs no copy; a copy serves where links fail.
fs::path keepPrevious(const fs::path &file)
{
    for (int i = 0; i < 100; ++i) {
        fs::path saved = file;
        saved += ".before-unpack" + std::to_string(i);
        // link never overwrites, so a leftover "app.bin.before-unpack0" makes the next try use
        // "app.bin.before-unpack1".
        if (::link(file.c_str(), saved.c_str()) == 0)
            return saved;
        if (errno == EEXIST)
            continue;
        std::error_code ec;
        if (fs::copy_file(file, saved, ec))
            return saved;
        // With nothing under the saved name, the name was not the obstacle, and another number
        // would not help.
        if (!fs::exists(fs::symlink_status(saved, ec)))
            return {};
    }
    return {};
}

// What one unpack changed, undone when it fails part-way: the files it wrote are removed
// or, where they replaced a file, that file is put back; then the folders it made are
// removed, deepest first.
struct UnpackRecord
{
    struct Written
    {
        fs::path file;
        fs::path previous; // the replaced file's second name; empty when the file is new
    };
    std::vector<Written> files;
    std::vector<fs::path> folders;

    bool holds(const fs::path &file) const
    {
        return std::any_of(files.begin(), files.end(), [&](const Written &w) { return w.file == file; });
    }
    void undo() const
    {
        std::error_code ec;
        // Newest first matters for duplicate names. If t was written twice, the records are {t,
        // saved} and {t, empty}: going backwards removes t and then puts saved back, whereas going
        // forwards would delete the restored file.
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            if (it->previous.empty())
                fs::remove(it->file, ec);
            else
                fs::rename(it->previous, it->file, ec);
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            fs::remove(*it, ec); // only while empty
    }
    // The unpack is complete: the replaced files' second names go.
    void keep() const
    {
        std::error_code ec;
        for (const Written &w : files)
            if (!w.previous.empty())
                fs::remove(w.previous, ec);
    }
};

// The folders of rel below dest that do not exist yet, outermost first.
std::vector<fs::path> missingParents(const fs::path &dest, const fs::path &rel)
{
    // Must run before makeParents with the same arguments, since afterwards nothing is missing. If
    // dest/a exists, "a/b/c.bin" yields only dest/a/b.
    std::vector<fs::path> missing;
    fs::path at = dest;
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        if (std::next(it) == rel.end())
            break;
        at /= *it;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(at, ec)))
            missing.push_back(at);
    }
    return missing;
}

} // namespace

// Returns the number of entries unpacked, folders included, or -1 with error set. A non-empty
// onlyEntry is compared with the slash-normalised name; no match gives 0, yet the first pass still
// checks the whole archive.
int extractZip(const std::string &zipPath, const std::string &dest, std::string &error, const std::string &onlyEntry)
{
    unzFile uf = unzOpen64(zipPath.c_str());
    if (!uf) {
        error = "cannot open " + zipPath;
        return -1;
    }
    std::unique_ptr<void, int (*)(unzFile)> guard(uf, unzClose);

    // First pass: every name must fit and stay inside dest before a single byte is written.
    std::vector<char> buffer(kMaxEntryName + 1);
    std::string name;
    unz_file_info64 info{};
    int rc = unzGoToFirstFile(uf);
    while (rc == UNZ_OK) {
        if (!entryName(uf, info, buffer, name)) {
            error = info.size_filename >= buffer.size()
                        ? "entry name too long (" + std::to_string(info.size_filename) + " bytes) in " + zipPath
                        : "damaged archive " + zipPath;
            return -1;
        }
        if (!safeEntryName(name) || isLinkEntry(info)) {
            error = "entry leaves the folder: " + name;
            return -1;
        }
        rc = unzGoToNextFile(uf);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        error = "damaged archive " + zipPath;
        return -1;
    }

    std::error_code ec;
    const fs::path root(dest);
    UnpackRecord record;
    // Notes dest and its missing ancestors before they are created. For /opt/x/y with only /opt
    // present, inserting at the front gives /opt/x, /opt/x/y, the order undo expects. The file
    // system root is its own parent, hence the break.
    for (fs::path at = root; !at.empty() && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path()) {
        record.folders.insert(record.folders.begin(), at);
        if (at == at.parent_path())
            break;
    }
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        error = "cannot create " + dest;
        record.undo();
        return -1;
    }
    int count = 0;
    for (rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        if (!entryName(uf, info, buffer, name)) {
            error = "damaged archive " + zipPath;
            record.undo();
            return -1;
        }
        const std::string entry = normalised(name);
        if (!onlyEntry.empty() && entry != onlyEntry)
            continue;
        const bool folder = !entry.empty() && entry.back() == '/';
        // Normalising makes "a/./b" and "a/b" the same path, which record.holds needs to recognise
        // a repeated name.
        const fs::path rel = fs::path(folder ? entry.substr(0, entry.size() - 1) : entry).lexically_normal();
        // makeParents skips the last component, so a dummy one is added for folders: "a/b/"
        // becomes "a/b/x" and both a and b are created.
        const fs::path parentsOf = folder ? rel / "x" : rel;
        const auto created = missingParents(root, parentsOf);
        const bool made = makeParents(root, parentsOf, error);
        // Recorded even when makeParents failed, because it may have created some of these folders
        // before stopping.
        record.folders.insert(record.folders.end(), created.begin(), created.end());
        if (!made) {
            record.undo();
            return -1;
        }
        if (!folder) {
            const fs::path target = root / rel;
            // Only the first write of a name replaces what was there before the unpack.
            fs::path previous;
            // On a repeated name the target already holds this archive's own data, so no second
            // copy is kept. A link is not regular here and is left for extractCurrent to refuse.
            if (!record.holds(target) && fs::is_regular_file(fs::symlink_status(target, ec))) {
                previous = keepPrevious(target);
                if (previous.empty()) {
                    error = "cannot keep " + target.string() + " for an undo";
                    record.undo();
                    return -1;
                }
            }
            if (!extractCurrent(uf, target, error)) {
                // Not replaced: the file is still in place under its own name.
                if (!previous.empty())
                    fs::remove(previous, ec);
                record.undo();
                return -1;
            }
            // Recorded only once the rename has succeeded; undo would otherwise delete a file this
            // unpack never wrote.
            record.files.push_back({target, previous});
        }
        ++count;
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        error = "damaged archive " + zipPath;
        record.undo();
        return -1;
    }
    // The saved copies may go only now, after the list has ended properly, since any earlier
    // failure still needs them.
    record.keep();
    return count;
}

} // namespace havrek
