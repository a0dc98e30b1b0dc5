// The RK3568 image tools: afptool packs a folder into one file, rkImageMaker puts the boot
// loader in front of it.  Built twice (BOARDTOOLS_TOOL afptool / rkImageMaker).  The
// formats are our own; what matters is that the output holds its inputs whole.
//
//   afptool -pack <folder> <out>                          (folder: package-file and Image/)
//   rkImageMaker -RK3568 <loader> <packed> <out>

#include "BoardTools/PluginAbi.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace boardtools;

namespace {

bool append(std::ofstream &out, const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out << in.rdbuf();
    return true;
}

int pack(const fs::path &folder, const fs::path &outFile)
{
    if (!fs::is_regular_file(folder / "package-file") || !fs::is_directory(folder / "Image"))
        return 1;
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << "AFP1\n";
    for (const auto &f : files) {
        out << fs::relative(f, folder).generic_string() << "\n" << fs::file_size(f) << "\n";
        if (!append(out, f))
            return 1;
    }
    return out ? 0 : 1;
}

int make(const fs::path &loader, const fs::path &packed, const fs::path &outFile)
{
    if (!fs::is_regular_file(loader) || !fs::is_regular_file(packed))
        return 2;
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << "RKIM\n" << fs::file_size(loader) << "\n";
    if (!append(out, loader) || !append(out, packed))
        return 2;
    return out ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string line = BOARDTOOLS_TOOL;
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    record(line);
    const std::string tool = BOARDTOOLS_TOOL;
    if (tool == "afptool" && argc == 4 && std::strcmp(argv[1], "-pack") == 0)
        return pack(argv[2], argv[3]);
    if (tool == "rkImageMaker" && argc == 5 && std::strcmp(argv[1], "-RK3568") == 0)
        return make(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage error\n");
    return 64;
}
