// The update package as the board's unzip sees it, the INI file inside it, and unpacking
// archives that try to leave their folder.

#include "FirmwareFolder.h"
#include "HavrekLib.h"
#include "IniFile.h"
#include "TestFolder.h"
#include "UpdatePackage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using boardemu::readText;
using boardemu::runCommand;
using boardemu::writeText;

namespace {

// Checks the zip that PreFirmware builds, the edits writeIniValue makes to an INI file, and how
// extractZip treats good, hostile and damaged archives. PreFirmware leaves its result as
// update_package_tmp.zip in the working folder, where the system's zipinfo and unzip read it, so
// the format is judged by a reader other than the library's own. The unpack tests go the other
// way: they build an archive, mostly with writeZip, hand it to extractZip and look at what is on
// disk afterwards. extractZip returns the number of entries it unpacked, or -1 with a reason in
// the error string.
std::vector<std::string> listedNames(const std::string &zip)
{
    // zipinfo -1 prints one entry name per line, as stored.
    std::string out;
    runCommand({"/usr/bin/zipinfo", "-1", zip}, &out);
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        names.push_back(l);
    return names;
}

// Packaging needs no burner and no board, so this sets up just a firmware folder, a log folder and
// the library. Each test fills in the mode itself.
class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        firmware = std::make_unique<boardemu::FirmwareFolder>(folder.file("fw"));
        fs::create_directories(folder.file("logs"));
        HavrekLibCfg cfg;
        cfg.logPath = folder.file("logs/");
        lib = std::make_unique<HavrekLib>(&cfg);
        req.firmware_path = firmware->path;
    }
    // Declared first so that it is destroyed last, after the library and the firmware folder that
    // use paths inside it.
    boardemu::TestFolder folder;
    std::unique_ptr<boardemu::FirmwareFolder> firmware;
    std::unique_ptr<HavrekLib> lib;
    UpdateCfg req;
};

// The request's mode, cmd and device, then what must come out: whether bsp.zip is packed and which
// update_mode the board reads in update.cfg. For example, mode 7 with cmd 3 and device 2 gives "4"
// and no bsp.zip. The force flag goes in and must come back as 1 or 0.
struct ModeCase
{
    int mode, cmd, device;
    bool bsp;
    const char *iniMode;
    bool force;
};

class PackageModes : public PackageTest, public ::testing::WithParamInterface<ModeCase>
{};

TEST_P(PackageModes, HoldsWhatTheModeNeedsAndPassesUnzipsTest)
{
    // A copy of the inputs is kept because PreFirmware rewrites update_mode in the request, which
    // is checked further down.
    const ModeCase c = GetParam();
    req.update_mode = c.mode;
    req.cmd_code = c.cmd;
    req.device = c.device;
    req.force_update_flag = c.force;
    ASSERT_EQ(lib->PreFirmware(req), 0);
    std::string out;
    ASSERT_EQ(runCommand({"/usr/bin/unzip", "-t", "update_package_tmp.zip"}, &out), 0) << out;

    // These entries must come first and in exactly this order; bsp.zip, when packed, follows its
    // folder directly.
    std::vector<std::string> expected = {"update_package/bsp_image/"};
    if (c.bsp)
        expected.push_back("update_package/bsp_image/bsp.zip");
    for (const char *n : {"update_package/bsp_image/hw_info.config", "update_package/bsp_image/vyx_bsp_update.sh",
                          "update_package/update.cfg", "update_package/product_image/"})
        expected.push_back(n);
    const auto names = listedNames("update_package_tmp.zip");
    // Has to be an ASSERT, since the two slices below would run past the end of a shorter list.
    // With bsp.zip the fixed part has 6 names, without it 5, and the product tree adds 5 more.
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(expected.size())), expected);
    std::vector<std::string> tree(names.begin() + std::ptrdiff_t(expected.size()), names.end());
    // The order in which a folder is walked is not specified, so the product tree is compared
    // sorted. The entry for empty/ shows that a folder without files is packed too.
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, (std::vector<std::string>{"update_package/product_image/app/", "update_package/product_image/app/config/",
                                              "update_package/product_image/app/config/layout.json",
                                              "update_package/product_image/app/teachpad.bin", "update_package/product_image/empty/"}));

    ASSERT_EQ(runCommand({"/usr/bin/unzip", "-q", "-o", "update_package_tmp.zip", "-d", folder.file("out")}, &out), 0) << out;
    const std::string ini = folder.file("out/update_package/update.cfg");
    EXPECT_EQ(havrek::readIniValue(ini, "UpDateCfg", "update_mode"), c.iniMode);
    EXPECT_EQ(havrek::readIniValue(ini, "UpDateCfg", "force_update_flag"), c.force ? "1" : "0");
    // The request knows nothing of this key, so it must survive the rewriting of the other two.
    EXPECT_EQ(havrek::readIniValue(ini, "UpDateCfg", "keep_me"), "yes");
    EXPECT_EQ(req.update_mode, std::stoi(c.iniMode)) << "the request carries the mode the board gets";
    EXPECT_EQ(readText(folder.file("out/update_package/product_image/app/teachpad.bin")), std::string(3000, 'p'));
}

// With cmd 3 bsp.zip is left out and the mode follows the device: 6 for device 0 and 4 for device
// 2, whether the request said 1, 7 or 8. In the other rows the mode passes through unchanged, and
// bsp.zip is missing for modes 3 and 9.
INSTANTIATE_TEST_SUITE_P(Modes, PackageModes,
                         ::testing::Values(ModeCase{1, 0, 0, true, "1", false}, ModeCase{2, 2, 2, true, "2", true},
                                           ModeCase{3, 0, 0, false, "3", false}, ModeCase{5, 2, 0, true, "5", false},
                                           ModeCase{6, 0, 0, true, "6", true}, ModeCase{6, 3, 0, false, "6", false},
                                           ModeCase{7, 3, 0, false, "6", false}, ModeCase{7, 3, 2, false, "4", false},
                                           ModeCase{8, 3, 2, false, "4", false}, ModeCase{1, 3, 2, false, "4", false},
                                           ModeCase{9, 2, 0, false, "9", false}));

TEST_F(PackageTest, AFailedBuildLeavesTheGoodPackageWhole)
{
    req.update_mode = 1;
    ASSERT_EQ(lib->PreFirmware(req), 0);
    const std::string good = readText("update_package_tmp.zip");
    // Taking away a file the package needs makes the second build fail. The first package must
    // then be the same byte for byte, which a build writing straight to the final name could not
    // promise.
    fs::remove(firmware->path + "/bsp_image/hw_info.config");
    EXPECT_EQ(lib->PreFirmware(req), kResultPackageFailed);
    EXPECT_EQ(readText("update_package_tmp.zip"), good);
    EXPECT_FALSE(fs::exists("update_package_tmp.zip.part"));
}

TEST_F(PackageTest, LinksInTheProductTreeStayOut)
{
    // One link leads to a folder and one to a file, because a tree walk can go wrong on either: by
    // descending into the first or by packing the target of the second. Both names contain "link",
    // which the search below relies on.
    fs::create_symlink("/etc", firmware->path + "/product_image/etc_link");
    fs::create_symlink("/etc/hostname", firmware->path + "/product_image/app/host_link");
    req.update_mode = 3;
    ASSERT_EQ(lib->PreFirmware(req), 0);
    for (const auto &n : listedNames("update_package_tmp.zip"))
        EXPECT_EQ(n.find("link"), std::string::npos) << n;
}

// The file's whole content before and after setting update_mode to 6, compared byte for byte, so
// line endings and spacing count as well.
struct IniCase
{
    const char *name;
    const char *before;  // nullptr: no file
    const char *after;
};

class IniWrite : public ::testing::TestWithParam<IniCase>
{};

TEST_P(IniWrite, SetsOneKeyAndKeepsTheRest)
{
    boardemu::TestFolder folder;
    const std::string file = folder.file("update.cfg");
    if (GetParam().before)
        writeText(file, GetParam().before);
    ASSERT_TRUE(havrek::writeIniValue(file, "UpDateCfg", "update_mode", "6"));
    EXPECT_EQ(readText(file), GetParam().after);
}

// A new or empty file gets CRLF line ends, while text added to a file with LF keeps LF. Names
// match without regard to case and keep the file's spelling, but the spaces around '=' go. A new
// key is placed before the blank line that closes its section, and the key of the same name in
// [Other] stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        IniCase{"NoFile", nullptr, "[UpDateCfg]\r\nupdate_mode=6\r\n"},
        IniCase{"EmptyFile", "", "[UpDateCfg]\r\nupdate_mode=6\r\n"},
        IniCase{"KeyReplaced", "[UpDateCfg]\r\nupdate_mode=1\r\nforce_update_flag=0\r\n", "[UpDateCfg]\r\nupdate_mode=6\r\nforce_update_flag=0\r\n"},
        IniCase{"NamesWithoutCase", "[updatecfg]\r\nUPDATE_MODE = 2\r\n", "[updatecfg]\r\nUPDATE_MODE=6\r\n"},
        IniCase{"KeyAddedToItsSection", "[Other]\nupdate_mode=1\n[UpDateCfg]\nforce_update_flag=1\n\n[Last]\nx=1\n",
                "[Other]\nupdate_mode=1\n[UpDateCfg]\nforce_update_flag=1\nupdate_mode=6\n\n[Last]\nx=1\n"},
        IniCase{"SectionAdded", "; comment\n[Other]\na=b\n", "; comment\n[Other]\na=b\n[UpDateCfg]\nupdate_mode=6\n"}),
    [](const ::testing::TestParamInfo<IniCase> &i) { return std::string(i.param.name); });

// The write must report the failure and must not create the missing parent folders on the way.
TEST(IniWriteFailure, AFolderThatDoesNotExistFailsWithoutCreatingIt)
{
    boardemu::TestFolder folder;
    EXPECT_FALSE(havrek::writeIniValue(folder.file("no/such/update.cfg"), "UpDateCfg", "update_mode", "1"));
    EXPECT_FALSE(fs::exists(folder.file("no")));
}

// A writer killed half-way leaves its temporary behind; the next write removes those that
// are old and unlocked, and leaves a live writer's temporary and other files alone.
TEST(IniWriteTemporaries, OldOnesLeftByAKilledWriterAreRemoved)
{
    boardemu::TestFolder folder;
    const std::string file = folder.file("update.cfg");
    writeText(file, "[UpDateCfg]\r\nupdate_mode=1\r\n");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    struct Leftover { const char *name; bool old; bool locked; bool removed; };
    // A leftover goes when its name fits, it is old and nobody holds a lock on it; each row that
    // stays breaks one of these conditions. The last two fail on the name: one has a suffix of
    // another form, the other belongs to another file.
    const Leftover leftovers[] = {
        {"update.cfg.tmpAb12Cd", true, false, true},
        {"update.cfg.tmp4242", true, false, true},       // an earlier version's name
        {"update.cfg.tmpXy34Zw", false, false, false},   // too young: perhaps being written
        {"update.cfg.tmpLk56Mn", true, true, false},     // a live writer holds it
        {"update.cfg.tmp-notes.txt", true, false, false},
        {"other.cfg.tmpAb12Cd", true, false, false},
    };
    std::vector<int> locks;
    for (const Leftover &l : leftovers) {
        const std::string path = folder.file(l.name);
        writeText(path, "half");
        // Set after writeText, because writing gives the file the current time again.
        if (l.old)
            fs::last_write_time(path, old);
        if (l.locked) {
            // A flock lock belongs to the open file, not to the process, so the library meets it
            // even though the test runs in the same process. The descriptor stays open until after
            // the write, since closing it would drop the lock.
            const int fd = ::open(path.c_str(), O_RDONLY);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    ASSERT_TRUE(havrek::writeIniValue(file, "UpDateCfg", "update_mode", "6"));
    EXPECT_EQ(readText(file), "[UpDateCfg]\r\nupdate_mode=6\r\n");
    for (const Leftover &l : leftovers)
        EXPECT_EQ(fs::exists(folder.file(l.name)), !l.removed) << l.name;
    for (int fd : locks)
        ::close(fd);
    // Nothing of its own is left beside the file.
    std::size_t count = 0;
    for (const auto &e : fs::directory_iterator(folder.path()))
        count += e.path().filename().string().rfind("update.cfg", 0) == 0;
    // update.cfg itself and the three leftovers that stay under its name: the young one, the
    // locked one and the notes. other.cfg.tmpAb12Cd does not match the prefix and is not counted.
    EXPECT_EQ(count, 1u + 3u);
}

class UnpackTest : public ::testing::Test
{
protected:
    // Packs the names just as given, including ones that no honest packer would store. A name
    // ending in '/' gets no source file and becomes a folder entry; the others share one payload
    // file. Names must not be empty, because back() is called on them. The counter gives each
    // archive its own file, so one test can use several.
    std::string archive(const std::vector<std::string> &names)
    {
        writeText(folder.file("payload.txt"), "payload");
        std::vector<havrek::ZipSource> sources;
        for (const auto &n : names)
            sources.push_back({n, n.back() == '/' ? std::string() : folder.file("payload.txt")});
        std::string error;
        const std::string zip = folder.file("a" + std::to_string(++count) + ".zip");
        EXPECT_TRUE(havrek::writeZip(zip, sources, 6, error)) << error;
        return zip;
    }
    // Counts folders as well as files, so a stray empty folder shows up too. A folder that does
    // not exist counts as 0, because the error code keeps the iterator from throwing and leaves it
    // at its end.
    std::size_t filesBelow(const std::string &dir)
    {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
            ++n;
        return n;
    }
    boardemu::TestFolder folder;
    int count = 0;
};

TEST_F(UnpackTest, EntriesThatLeaveTheFolderRefuseTheWholeArchive)
{
    fs::create_directories(folder.file("dest"));
    // The bad name comes last, after two harmless entries, so an unpacker that checks names one at
    // a time while writing would leave first/ behind. "ok/../../evil.txt" goes into ok, back to
    // dest and then out of it, so looking at the start of a name is not enough.
    for (const std::string bad : {"../evil.txt", "/abs/evil.txt", "ok/../../evil.txt", "ok\\..\\..\\evil.txt", "C:/evil.txt", ".."}) {
        SCOPED_TRACE(bad);
        const std::string zip = archive({"first/", "first/fine.txt", bad});
        std::string error;
        EXPECT_EQ(havrek::extractZip(zip, folder.file("dest"), error), -1);
        EXPECT_NE(error.find("leaves the folder"), std::string::npos) << error;
        EXPECT_EQ(filesBelow(folder.file("dest")), 0u) << "nothing is written before the check";
    }
    EXPECT_FALSE(fs::exists(folder.file("evil.txt")));
    EXPECT_FALSE(fs::exists("/abs/evil.txt"));
}

TEST_F(UnpackTest, LinkEntriesAndPathsThroughLinksAreRefused)
{
    fs::create_directories(folder.file("src"));
    fs::create_symlink("/etc/passwd", folder.file("src/pw"));
    std::string out;
    // With -y zip stores the link itself instead of the file it points to; writeZip is not used
    // here because the archive helper gives it just files and folders.
    ASSERT_EQ(runCommand({"/usr/bin/zip", "-q", "-y", folder.file("links.zip"), "src/pw"}, &out), 0) << out;
    std::string error;
    EXPECT_EQ(havrek::extractZip(folder.file("links.zip"), folder.file("dest1"), error), -1);
    EXPECT_FALSE(fs::exists(folder.file("dest1/src/pw")));

    fs::create_directories(folder.file("dest2"));
    fs::create_directories(folder.file("outside"));
    // Here the archive is harmless and the destination is the trap: sub already exists as a link,
    // so writing sub/file.txt would land in outside.
    fs::create_symlink(folder.file("outside"), folder.file("dest2/sub"));
    EXPECT_EQ(havrek::extractZip(archive({"sub/file.txt"}), folder.file("dest2"), error), -1);
    EXPECT_EQ(filesBelow(folder.file("outside")), 0u);
}

TEST_F(UnpackTest, OverLongNamesRefuseTheArchiveBeforeAnythingIsWritten)
{
    struct Case
    {
        // The limit lies between 4095, which is taken, and 4096, which is refused. The larger
        // lengths still fit the 16-bit name length of the zip format.
        std::size_t length;
        bool refused;
    } cases[] = {{4095, false}, {4096, true}, {5000, true}, {65000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Folders of 200 bytes each, so that a name the unpacker takes is one the disk takes.
        std::string longName;
        // Each round adds 201 characters and stops while at least one is left for the file name.
        // For 4095 that makes 20 folders, 4020 characters, and a file name of 75.
        while (longName.size() + 201 < c.length)
            longName += std::string(200, 'd') + "/";
        longName += std::string(c.length - longName.size(), 'f');
        ASSERT_EQ(longName.size(), c.length);
        const std::string zip = archive({"first.txt", longName});
        const std::string dest = folder.file("long" + std::to_string(c.length));
        std::string error;
        const int unpacked = havrek::extractZip(zip, dest, error);
        if (c.refused) {
            EXPECT_EQ(unpacked, -1);
            EXPECT_NE(error.find("name too long"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(dest + "/first.txt"));
        } else {
            // Too long for this file system's paths, perhaps, but never read past its end.
            EXPECT_TRUE(unpacked == 2 || unpacked == -1) << unpacked;
            EXPECT_EQ(error.find("name too long"), std::string::npos) << error;
        }
    }
}

TEST_F(UnpackTest, FailureHalfWayRemovesWhatTheUnpackWrote)
{
    fs::create_directories(folder.file("dest/kept"));
    writeText(folder.file("dest/kept/old.txt"), "old");
    // The third entry needs "made/first.txt" to be a folder, which the first made a file.
    const std::string zip = archive({"made/first.txt", "made/deeper/second.txt", "made/first.txt/third.txt"});
    std::string error;
    EXPECT_EQ(havrek::extractZip(zip, folder.file("dest"), error), -1);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.file("dest/made"))) << "files and folders of the failed unpack stay";
    EXPECT_EQ(readText(folder.file("dest/kept/old.txt")), "old") << "what was there before is kept";

    // Neither fresh nor fresh/dest existed before, so both count as made by the unpack and must go
    // again.
    EXPECT_EQ(havrek::extractZip(zip, folder.file("fresh/dest"), error), -1);
    EXPECT_FALSE(fs::exists(folder.file("fresh"))) << "the folders made for the unpack are removed too";
}

TEST_F(UnpackTest, FailureHalfWayPutsBackTheFilesItReplaced)
{
    writeText(folder.file("dest/first.bin"), "before");
    writeText(folder.file("dest/other.txt"), "untouched");
    const std::string zip = archive({"first.bin", "second.bin"});
    // The second entry's data damaged: its CRC fails once the first entry is in place.
    std::string bytes = readText(zip);
    // The search starts at 4 to skip the signature of the first entry at the very start of the
    // file, so it finds the second entry's local header.
    const std::size_t second = bytes.find("PK\x03\x04", 4);
    ASSERT_NE(second, std::string::npos);
    // Reads a 16-bit little-endian number. The step through uint8_t keeps bytes from 0x80 up from
    // turning negative where char is signed.
    auto field = [&](std::size_t at) { return std::size_t(std::uint8_t(bytes[at])) | std::size_t(std::uint8_t(bytes[at + 1])) << 8; };
    // A local header has 30 fixed bytes, with the name length at offset 26 and the extra field's
    // length at 28. For second.bin the data thus starts 40 bytes after the signature, plus any
    // extra field.
    const std::size_t data = second + 30 + field(second + 26) + field(second + 28);
    ASSERT_LT(data + 2, bytes.size());
    // XOR with a value other than 0 is sure to change the byte, whatever it was, and the file
    // keeps its length so that the headers still fit.
    bytes[data] = char(bytes[data] ^ 0x5A);
    bytes[data + 1] = char(bytes[data + 1] ^ 0xA5);
    writeText(zip, bytes);

    std::string error;
    EXPECT_EQ(havrek::extractZip(zip, folder.file("dest"), error), -1);
    EXPECT_EQ(readText(folder.file("dest/first.bin")), "before") << "the replaced file is back";
    EXPECT_EQ(readText(folder.file("dest/other.txt")), "untouched");
    EXPECT_FALSE(fs::exists(folder.file("dest/second.bin")));
    EXPECT_EQ(filesBelow(folder.file("dest")), 2u) << "no second name or part file is left";

    // A whole archive replaces the file and keeps no second name either.
    EXPECT_EQ(havrek::extractZip(archive({"first.bin", "first.bin"}), folder.file("dest"), error), 2) << error;
    EXPECT_EQ(readText(folder.file("dest/first.bin")), "payload");
    EXPECT_EQ(filesBelow(folder.file("dest")), 2u);
}

TEST_F(UnpackTest, GoodArchiveIsUnpackedWholeOrOneEntryOnly)
{
    const std::string zip = archive({"Image/", "Image/boot.img", "package-file", "Image/deep/more.bin"});
    std::string error;
    // The 4 includes the folder entry Image/. Image/deep has no entry of its own and must be made
    // for the file inside it.
    EXPECT_EQ(havrek::extractZip(zip, folder.file("all"), error), 4) << error;
    EXPECT_EQ(readText(folder.file("all/Image/deep/more.bin")), "payload");
    // The fourth argument picks a single entry, and nothing may be created for the others, not
    // even their folders.
    EXPECT_EQ(havrek::extractZip(zip, folder.file("one"), error, "package-file"), 1) << error;
    EXPECT_TRUE(fs::exists(folder.file("one/package-file")));
    EXPECT_FALSE(fs::exists(folder.file("one/Image")));

    // Begins with the signature of a zip entry but has none of the structure behind it, so a check
    // of the first bytes alone would be fooled.
    writeText(folder.file("broken.zip"), "PK\x03\x04 not really a zip");
    EXPECT_EQ(havrek::extractZip(folder.file("broken.zip"), folder.file("x"), error), -1);
}

} // namespace
