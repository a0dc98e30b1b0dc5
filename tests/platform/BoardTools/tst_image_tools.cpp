// The RK3568 image tool stand-ins: they refuse incomplete input and their output holds
// what they were given.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Starts the two image tools as child processes and judges them by exit code, by the files they
// write and by the log of their calls. The fixture gives each test an empty folder and names the
// log in the environment, which the children inherit through this variable. The packed image made
// by the first tool is input to the second, so the passing test has to run them in that order.
extern char **environ;
namespace fs = std::filesystem;

namespace {

// Returns the child's exit code, or -1 when it could not be started or ended by a signal. The
// first argument must be a path, as posix_spawn does not search PATH.
int run(const std::vector<std::string> &args)
{
    // These pointers borrow the characters of args, which stay alive until the child has been
    // waited for.
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The argument array must end with a null pointer, or the spawn would read past it.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImageTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *sandbox = std::getenv("PENDARA_SANDBOX");
        dir = fs::path(sandbox ? sandbox : fs::temp_directory_path().string()) / "tools";
        // Files and log entries of an earlier test would otherwise satisfy or spoil the checks.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("BOARDTOOLS_RECORD", (dir / "calls.log").c_str(), 1);
    }
    fs::path dir;
    const std::string afptool = AFPTOOL_PATH;
    const std::string maker = RKIMAGEMAKER_PATH;
};

TEST_F(ImageTools, PackThenMakeKeepsEveryInput)
{
    write(dir / "bsp/package-file", "list");
    write(dir / "bsp/Image/MiniLoaderAll.bin", "LOADER-BYTES");
    write(dir / "bsp/Image/rootfs.img", std::string(7000, 'q'));
    ASSERT_EQ(run({afptool, "-pack", (dir / "bsp").string(), (dir / "packed.img").string()}), 0);
    const std::string packed = read(dir / "packed.img");
    EXPECT_EQ(packed.rfind("AFP1\n", 0), 0u);
    // An entry is its relative name, its length in decimal and then its bytes, here 7000 of them.
    EXPECT_NE(packed.find("Image/rootfs.img\n7000\n" + std::string(7000, 'q')), std::string::npos);
    ASSERT_EQ(run({maker, "-RK3568", (dir / "bsp/Image/MiniLoaderAll.bin").string(), (dir / "packed.img").string(),
                   (dir / "update.img").string()}),
              0);
    // The 12 is the length of LOADER-BYTES; the whole packed image follows the loader without a
    // length of its own.
    EXPECT_EQ(read(dir / "update.img"), "RKIM\n12\nLOADER-BYTES" + packed);
    const std::string calls = read(dir / "calls.log");
    EXPECT_NE(calls.find("afptool -pack"), std::string::npos);
    EXPECT_NE(calls.find("rkImageMaker -RK3568"), std::string::npos);
}

TEST_F(ImageTools, IncompleteInputIsRefused)
{
    // Expected codes: 1 when packing a folder that is incomplete or absent, 2 when the loader file
    // is absent, 64 for an option or chip the tool does not take.
    struct Case { std::vector<std::string> args; int expected; };
    write(dir / "only-image/Image/x.img", "x");
    const Case cases[] = {
        {{afptool, "-pack", (dir / "only-image").string(), (dir / "a.img").string()}, 1},
        {{afptool, "-pack", (dir / "missing").string(), (dir / "a.img").string()}, 1},
        {{afptool, "-unpack", "x", "y"}, 64},
        {{maker, "-RK3568", (dir / "no-loader").string(), (dir / "only-image/Image/x.img").string(), (dir / "b.img").string()}, 2},
        {{maker, "-RK3399", "a", "b", "c"}, 64},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.args), c.expected) << c.args[1] << " " << c.args[2];
    // A refused call must not leave an output file that could pass for an image.
    EXPECT_FALSE(fs::exists(dir / "b.img"));
}

} // namespace
