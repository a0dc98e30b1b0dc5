// The rotating log against real files in a folder of the test sandbox.
#include <FileLogger.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs FileLogger on real files in a folder of the test's own and judges it by what it leaves
// there and what it prints. The fixture finds and reads the log files, and kEntry and parseStamp
// take the entries apart. Tests that read entries back close the logger first. Tests that check
// the messages on old files start capturing output before they construct the logger, because the
// constructor prints them.
class FileLoggerTest : public ::testing::Test
{
protected:
    // Parameterised tests have slashes in their suite and test names; replacing them keeps each
    // test in a single folder directly below "filelogger". Emptying the folder matters because the
    // tests count files, and leftovers of an earlier run would be counted too. A failed assertion
    // here keeps the test body from running.
    void SetUp() override
    {
        const char *sandbox = std::getenv("PENDARA_SANDBOX");
        ASSERT_NE(sandbox, nullptr);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        m_dir = fs::path(sandbox) / "filelogger" / name;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    // The stem must stand at the very start of the name, so "HavrekLib_Logger" does not pick up
    // "USB_HavrekLib_Logger_0.log". Directory iteration has no fixed order; sorting puts names
    // with a time stamp in order of time.
    std::vector<fs::path> files(const std::string &stem) const
    {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind(stem, 0) == 0)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    static std::vector<std::string> lines(const fs::path &file)
    {
        std::ifstream in(file);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }

    // Path without time stamp and extension, which the logger adds itself.
    std::string base(const std::string &stem) const { return m_dir.string() + "/" + stem; }

    fs::path m_dir;
};

// Groups 1 to 6 are the date and time, group 7 is the text after the colon and one blank.
const std::regex kEntry(R"(\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\]: (.*))");

// Reads the stamp as local time. The tm structure counts years from 1900 and months from 0, and -1
// leaves it to mktime to find out whether daylight saving time applies.
std::time_t parseStamp(const std::smatch &m)
{
    std::tm parts{};
    parts.tm_year = std::stoi(m[1]) - 1900;
    parts.tm_mon = std::stoi(m[2]) - 1;
    parts.tm_mday = std::stoi(m[3]);
    parts.tm_hour = std::stoi(m[4]);
    parts.tm_min = std::stoi(m[5]);
    parts.tm_sec = std::stoi(m[6]);
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST_F(FileLoggerTest, DisabledLoggerTouchesNothing)
{
    testing::internal::CaptureStdout();
    {
        // The third argument switches the logger off. The inner block makes its destructor run
        // before the output and the folder are checked, so that is covered as well.
        FileLogger logger(base("USB_HavrekLib_Logger"), 1024, false, true);
        std::ostringstream entry;
        entry << "hello" << std::endl;
        logger.write(entry);
        logger.write(std::string("text\n"));
        logger.close();
        EXPECT_FALSE(logger.isEnabled());
        EXPECT_TRUE(logger.currentFileName().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(FileLoggerTest, EntriesAreStampedLinesAndEmptyTheStream)
{
    FileLogger logger(base("USB_HavrekLib_Logger"), 1 << 20, true, true);
    // Stamps have whole seconds, as have these two readings, so an entry written within the same
    // second equals the bound; hence the inclusive comparisons below.
    const std::time_t before = std::time(nullptr);
    std::ostringstream entry;
    entry << "open " << 3 << std::endl;
    logger.write(entry);
    // The write has to empty the caller's stream: it is reused for the next entry, which would
    // otherwise repeat "open 3".
    EXPECT_EQ(entry.str(), "");
    entry << "second" << std::endl;
    logger.write(entry);
    std::stringstream other;
    other << "third\n";
    logger.write(other);
    EXPECT_EQ(other.str(), "");
    logger.write(std::string("fourth\n"));
    const std::time_t after = std::time(nullptr);
    logger.close();

    const auto all = files("USB_HavrekLib_Logger");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(std::regex_match(all[0].filename().string(),
                                 std::regex(R"(USB_HavrekLib_Logger_\d{8}-\d{6}\.log)")))
        << all[0];
    const auto text = lines(all[0]);
    ASSERT_EQ(text.size(), 4u);
    // Only the three stream entries are listed; the string entry has a slightly different form and
    // is matched separately.
    const char *expected[] = {"open 3", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text[i], m, kEntry)) << text[i];
        EXPECT_EQ(m[7], expected[i]);
        const std::time_t stamp = parseStamp(m);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
    // The string form has no blank after the colon.
    EXPECT_TRUE(std::regex_match(text[3], std::regex(R"(\[[-0-9: ]{19}\]:fourth)"))) << text[3];
}

TEST_F(FileLoggerTest, EmptyFolderReportsNoFilesOnce)
{
    testing::internal::CaptureStdout();
    FileLogger logger(base("HavrekLib_Logger"), 1 << 20, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "No files found with filename 'HavrekLib_Logger'\n");
    // The constructor has already created the log file, although nothing was written.
    EXPECT_EQ(files("HavrekLib_Logger").size(), 1u);
}

TEST_F(FileLoggerTest, KeepsTheFourteenNewestOfItsStemOnly)
{
    // Twenty older files of the stem, ages spread over twenty minutes, plus files of the
    // other library's stem, which starts with the same letters after a prefix.
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> old;
    for (int i = 0; i < 20; ++i) {
        const fs::path p = m_dir / ("HavrekLib_Logger_old" + std::to_string(100 + i) + ".log");
        std::ofstream(p) << "x";
        // Sets the ages explicitly, since files created in one loop would have nearly equal times.
        // File 0 is 40 minutes old and file 19 is 21 minutes old, so the lowest indexes are the
        // first to go.
        fs::last_write_time(p, now - std::chrono::minutes(40 - i));
        old.push_back(p);
    }
    // These are the newest files and contain the other stem without starting with it. If they were
    // counted, 23 files would be reduced to 14 and nine removed instead of six.
    for (int i = 0; i < 3; ++i)
        std::ofstream(m_dir / ("USB_HavrekLib_Logger_" + std::to_string(i) + ".log")) << "y";

    testing::internal::CaptureStdout();
    FileLogger logger(base("HavrekLib_Logger"), 1 << 20, true);
    const std::string out = testing::internal::GetCapturedStdout();

    std::istringstream printed(out);
    std::vector<std::string> removed;
    for (std::string line; std::getline(printed, line);)
        removed.push_back(line);
    ASSERT_EQ(removed.size(), 6u) << out;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(removed[i], "Removed the oldest file with filename 'HavrekLib_Logger': \""
                                  + old[i].string() + "\"");
        EXPECT_FALSE(fs::exists(old[i]));
    }
    for (int i = 6; i < 20; ++i)
        EXPECT_TRUE(fs::exists(old[i])) << old[i];
    // The fourteen kept files and the one the logger has just opened.
    EXPECT_EQ(files("HavrekLib_Logger").size(), 15u);
    EXPECT_EQ(files("USB_HavrekLib_Logger").size(), 3u);
}

// The parameter selects both the stem and whether a full file ends with an announcement.
class FileLoggerRotation : public FileLoggerTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FileLoggerRotation, FullFileEndsAndNextEntryStartsANewOne)
{
    const bool announce = GetParam();
    const std::string stem = announce ? "USB_HavrekLib_Logger" : "HavrekLib_Logger";
    const std::uint32_t limit = 300;
    FileLogger logger(base(stem), limit, true, announce);

    // Entries are about 40 bytes: the eighth crosses 300 bytes.
    std::ostringstream entry;
    int written = 0;
    // The write that crosses the limit also opens the next file, so the loop stops right after it
    // and all counted entries belong to the first file.
    while (files(stem).size() < 2) {
        ASSERT_LT(written, 20) << "no rotation";
        entry << "entry " << written++ << " with some padding" << std::endl;
        logger.write(entry);
    }
    entry << "after rotation" << std::endl;
    logger.write(entry);
    logger.close();

    auto all = files(stem);
    ASSERT_EQ(all.size(), 2u);
    // Both files may carry the same second in their names; the suffixed one is the later.
    const fs::path first = all[0];
    const fs::path second = all[1];
    const auto full = lines(first);
    // With the announcement on, the full file has one closing line more than the entries written.
    ASSERT_EQ(full.size(), static_cast<std::size_t>(written + (announce ? 1 : 0)));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(full.back(), m, kEntry));
    if (announce)
        EXPECT_EQ(m[7], "file is max,open next file");
    else
        EXPECT_EQ(m[7], "entry " + std::to_string(written - 1) + " with some padding");
    // The crossing entry is written whole: the file passed the limit only by it.
    const auto size = fs::file_size(first);
    EXPECT_GE(size, limit);
    EXPECT_LT(size, limit + 100);

    const auto next = lines(second);
    ASSERT_EQ(next.size(), 1u);
    ASSERT_TRUE(std::regex_match(next[0], m, kEntry));
    EXPECT_EQ(m[7], "after rotation");
}

INSTANTIATE_TEST_SUITE_P(UsbAndBoardLogs, FileLoggerRotation, ::testing::Bool());

TEST_F(FileLoggerTest, QuickRotationsWithinOneSecondLoseNoEntry)
{
    // An entry such as "entry-0" takes 63 bytes with its stamp, so the second one crosses the
    // limit of 64 and files change about every other entry. File names only resolve seconds, so
    // several files compete for the same name.
    FileLogger logger(base("USB_HavrekLib_Logger"), 64, true, true);
    std::ostringstream entry;
    for (int i = 0; i < 12; ++i) {
        entry << "entry-" << i << " padding padding padding padding" << std::endl;
        logger.write(entry);
    }
    logger.close();
    std::set<std::string> seen;
    for (const auto &file : files("USB_HavrekLib_Logger"))
        for (const auto &line : lines(file)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, kEntry)) << line;
            // The closing lines of full files land in the set too, but the check below looks only
            // for the entries.
            seen.insert(m[7]);
        }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(seen.count("entry-" + std::to_string(i) + " padding padding padding padding"),
                  1u)
            << i;
}

TEST_F(FileLoggerTest, EntriesFromManyThreadsNeverInterleave)
{
    // The 1600 entries take at most 42 bytes each, about 67 KB in all, so the limit of 1 MiB is
    // not reached and a single file is expected.
    FileLogger logger(base("USB_HavrekLib_Logger"), 1 << 20, true, true);
    constexpr int kThreads = 4;
    constexpr int kEntries = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&logger, t] {
            std::ostringstream entry;
            for (int i = 0; i < kEntries; ++i) {
                entry << "thread " << t << " entry " << i << std::endl;
                logger.write(entry);
            }
        });
    for (auto &thread : threads)
        thread.join();
    logger.close();

    const auto all = files("USB_HavrekLib_Logger");
    ASSERT_EQ(all.size(), 1u);
    const auto text = lines(all[0]);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kThreads * kEntries));
    std::vector<int> next(kThreads, 0);
    const std::regex body(R"(thread (\d) entry (\d+))");
    for (const auto &line : text) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kEntry)) << line;
        // The matches in b point into this string, so it needs a name and must outlive them.
        const std::string rest = m[7];
        std::smatch b;
        ASSERT_TRUE(std::regex_match(rest, b, body)) << line;
        const int t = std::stoi(b[1]);
        // Threads may alternate in any order, but the entries of one thread must appear in
        // sequence from 0, without gaps or repeats.
        EXPECT_EQ(std::stoi(b[2]), next[t]++);
    }
}

TEST_F(FileLoggerTest, UnopenableFileIsReportedAndWritesAreHarmless)
{
    testing::internal::CaptureStderr();
    FileLogger logger(base("missing-folder/USB_HavrekLib_Logger"), 100, true, true);
    std::ostringstream entry;
    for (int i = 0; i < 10; ++i) {
        entry << "lost entry " << i << std::endl;
        logger.write(entry);
        // The stream is emptied even though the entry could not be stored, so a caller reusing it
        // does not pile up text.
        EXPECT_EQ(entry.str(), "");
    }
    logger.close();
    const std::string err = testing::internal::GetCapturedStderr();
    // Compares only the beginning, since the time stamp in the file name varies and more text may
    // follow.
    EXPECT_EQ(err.rfind("Failed to open log file: " + base("missing-folder/USB_HavrekLib_Logger_"), 0),
              0u)
        << err;
    EXPECT_FALSE(fs::exists(m_dir / "missing-folder"));
}

} // namespace
