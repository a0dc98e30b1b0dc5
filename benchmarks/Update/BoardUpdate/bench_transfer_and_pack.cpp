// Speed of the SCP upload against OpenSSH's scp to the same server, and of packing the
// update package against Debian's zip at the same level.  Run by hand; prints the ratios.

#include "LoadAverage.h"
#include "SshTransport.h"
#include "SshdServer.h"
#include "TestFolder.h"
#include "UpdatePackage.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

namespace fs = std::filesystem;

namespace {

double bestOf(int runs, const std::function<bool()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!work())
            return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Half text-like, half random: roughly what a board image package holds.
std::string payload(std::size_t size)
{
    std::string data(size, '\0');
    // The fixed seed makes every call with the same size return the same bytes, so results can be
    // compared between runs.
    std::mt19937 rng(7);
    // The kind changes every 64 KiB: bytes 0 to 65535 are text, the next 65536 random. The phrase
    // has 23 characters, so the index stays clear of its terminating zero.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = (i / 65536) % 2 ? char(rng()) : char("pendant firmware block "[i % 23]);
    return data;
}

} // namespace

int main()
{
    bench::printLoadAverage("before");
    boardemu::TestFolder folder;
    constexpr std::size_t kSize = 64u << 20;
    boardemu::writeText(folder.file("package.bin"), payload(kSize));

    boardemu::SshdServer server(folder.path());
    // Without a server the program ends here, so the packing part is not run either.
    if (!server.start()) {
        std::fprintf(stderr, "no sshd: %s\n", server.reason().c_str());
        return 1;
    }
    // Both uploads write into /data, so the directory has to exist before the first one.
    fs::create_directories(server.boardRoot() + "/data");
    HavrekSshSettings settings;
    settings.port = server.port();
    settings.knownHostsFile = folder.file("known_hosts");
    settings.publicKeyFile = server.publicKey();
    settings.privateKeyFile = server.privateKey();
    SSHCfg cfg{};
    havrek::putField(cfg.ip, sizeof cfg.ip, "127.0.0.1");
    havrek::putField(cfg.user, sizeof cfg.user, server.user());
    havrek::putField(cfg.local_file, sizeof cfg.local_file, folder.file("package.bin"));
    havrek::putField(cfg.remote_file, sizeof cfg.remote_file, "/data/ours.bin");
    const havrek::SshTransport ssh(settings);

    const double ours = bestOf(3, [&] {
        // The upload words outlive a call, so they are cleared before each run; otherwise a 100
        // left by the previous run could pass for success. The outcome is read from them: progress
        // must be 100 and status must not be 7.
        havrek::sshUploadWords().clear();
        ssh.scpWrite(cfg);
        return havrek::sshUploadWords().progress == 100 && havrek::sshUploadWords().status != 7;
    });
    const double openssh = bestOf(3, [&] {
        // -O makes scp use the SCP protocol instead of SFTP, so like is compared with like.
        // BatchMode and accept-new keep it from stopping at a prompt, and it has a known-hosts
        // file of its own. Starting the process is part of its time.
        return boardemu::runCommand({"/usr/bin/scp", "-O", "-q", "-P", std::to_string(server.port()), "-i", server.privateKey(),
                                     "-o", "UserKnownHostsFile=" + folder.file("known_hosts_openssh"), "-o",
                                     "StrictHostKeyChecking=accept-new", "-o", "BatchMode=yes", folder.file("package.bin"),
                                     server.user() + "@127.0.0.1:/data/theirs.bin"}) == 0;
    });
    // A ratio below 1 means our upload was faster.
    std::printf("SCP upload of 64 MiB: ours %.3f s, OpenSSH scp %.3f s, ratio ours/scp %.2f\n", ours, openssh, ours / openssh);
    server.stop();

    // Packing: a product tree of 64 MiB in 64 files.
    for (int i = 0; i < 64; ++i)
        boardemu::writeText(folder.file("tree/product_image/part" + std::to_string(i) + ".bin"), payload(1u << 20));
    // The entry names repeat what zip stores for the same tree, so both archives have the same
    // layout.
    std::vector<havrek::ZipSource> sources{{"product_image/", ""}};
    for (int i = 0; i < 64; ++i)
        sources.push_back({"product_image/part" + std::to_string(i) + ".bin", folder.file("tree/product_image/part" + std::to_string(i) + ".bin")});
    const double packOurs = bestOf(3, [&] {
        std::string error;
        return havrek::writeZip(folder.file("ours.zip"), sources, 6, error);
    });
    const double packZip = bestOf(3, [&] {
        // zip adds to an archive that already exists, so the old one is removed to make every run
        // pack from nothing.
        fs::remove(folder.file("theirs.zip"));
        // zip stores paths relative to the current directory; from here they begin with
        // product_image/.
        fs::current_path(folder.file("tree"));
        const bool ok = boardemu::runCommand({"/usr/bin/zip", "-q", "-6", "-r", folder.file("theirs.zip"), "product_image"}) == 0;
        fs::current_path(folder.path());
        return ok;
    });
    // The sizes are printed beside the times because a faster run may simply have compressed less.
    std::printf("Packing 64 MiB at level 6: ours %.3f s (%ju bytes), zip %.3f s (%ju bytes), ratio ours/zip %.2f\n", packOurs,
                std::uintmax_t(fs::file_size(folder.file("ours.zip"))), packZip, std::uintmax_t(fs::file_size(folder.file("theirs.zip"))),
                packOurs / packZip);
    bench::printLoadAverage("after");
    return 0;
}
