// The forced command of the test SSH server: plays the pendant board's shell for one
// command line, or receives one file as the board's scp sink does.

#include "BoardShell.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char *kOpensshScp = "/usr/bin/scp";

bool readByte(char &c) { return ::read(0, &c, 1) == 1; }
void ack() { (void)::write(1, "", 1); }

// A sink that breaks off: "C<mode> <size> <name>\n" acknowledged, then half of the bytes.
int scpSink(const std::string &target, bool dropHalf)
{
    ack();
    std::string header;
    char c;
    while (readByte(c) && c != '\n')
        header += c;
    if (header.empty() || header[0] != 'C')
        return 1;
    unsigned mode = 0;
    unsigned long long size = 0;
    char name[1024] = {};
    if (std::sscanf(header.c_str() + 1, "%o %llu %1023s", &mode, &size, name) != 3)
        return 1;
    std::string path = target;
    if (std::filesystem::is_directory(path))
        path += "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        const std::string msg = std::string("\x01scp: ") + path + ": No such file or directory\n";
        (void)::write(1, msg.data(), msg.size());
        return 1;
    }
    ack();
    const unsigned long long stopAt = dropHalf ? size / 2 : size;
    char buf[65536];
    unsigned long long got = 0;
    while (got < stopAt) {
        const ssize_t n = ::read(0, buf, std::size_t(std::min<unsigned long long>(sizeof buf, stopAt - got)));
        if (n <= 0)
            return 1;
        out.write(buf, n);
        got += std::size_t(n);
    }
    out.flush();
    if (dropHalf)
        std::_Exit(1);  // the link breaks mid-file
    // The sender ends the file with a NUL, or (libssh2) simply with the end of its input.
    if (readByte(c) && c != '\0')
        return 1;
    ack();
    return out ? 0 : 1;
}

bool scenarioHas(const std::string &root, const std::string &word)
{
    std::ifstream in(root + "/.scenario");
    std::string line;
    while (std::getline(in, line))
        if (line == word)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string root, record;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--root") == 0)
            root = argv[i + 1];
        else if (std::strcmp(argv[i], "--record") == 0)
            record = argv[i + 1];
    }
    const char *line = std::getenv("SSH_ORIGINAL_COMMAND");
    if (root.empty() || !line) {
        std::fprintf(stderr, "board emulator: no command\n");
        return 1;
    }
    boardemu::BoardShell shell(root, record);
    std::string out, err;
    const int rc = shell.run(line, out, err);
    if (shell.execProgram() == "scp-sink") {
        // A link that breaks mid-file is the one thing the real sink cannot play.
        if (scenarioHas(root, "drop-scp"))
            return scpSink(shell.execTarget(), true);
        // Every other upload is received by OpenSSH's own sink, as on the board.
        const std::string target = shell.execTarget();
        std::fflush(nullptr);
        ::execl(kOpensshScp, "scp", "-t", "--", target.c_str(), static_cast<char *>(nullptr));
        std::fprintf(stderr, "board emulator: cannot run %s\n", kOpensshScp);
        return 127;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return rc;
}
