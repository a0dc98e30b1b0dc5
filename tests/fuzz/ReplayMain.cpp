// Runs a fuzz entry without libFuzzer: every file of the given folders, then deterministic
// mutations of each (byte flips, cuts, insertions), so the CTest build exercises the same
// entry on every run.  The libFuzzer build (scripts/fuzz.sh) explores further.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gathers the bytes of each file in the folders named as arguments, adds one empty input, and
// hands each seed to the entry point declared here, first unchanged and then as edited copies. One
// generator state runs through the whole program, so the edits a seed gets depend on the seeds run
// before it. A fault ends the process inside the entry, so the closing line is printed once each
// run has returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Must never be zero: shifts and xors of zero give zero, and each edit would then be the same.
uint64_t g_state = 0x9E3779B97F4A7C15ull;

uint64_t next()
{
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

void run(const std::string& s)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

} // namespace

int main(int argc, char** argv)
{
    int mutations = 300;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--mutations=", 0) == 0) {
            // The 12 skips the length of "--mutations="; a value that is no number reads as 0,
            // which leaves just the unchanged seeds.
            mutations = std::atoi(a.c_str() + 12);
            continue;
        }
        for (const auto& e : std::filesystem::directory_iterator(a)) {
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    seeds.push_back({});
    for (const std::string& seed : seeds) {
        run(seed);
        for (int m = 0; m < mutations; ++m) {
            std::string s = seed;
            const int edits = 1 + int(next() % 4);
            for (int k = 0; k < edits; ++k) {
                const uint64_t r = next();
                // An empty text takes position 0, which avoids a modulo by zero; otherwise the
                // position lies inside the text.
                const size_t at = s.empty() ? 0 : size_t(r >> 8) % s.size();
                switch (r % 5) {
                case 0: if (!s.empty()) s[at] = char(next()); break;
                case 1: if (!s.empty()) s[at] ^= char(1u << (r >> 3) % 8); break;
                // Keeps the first bytes up to the position; at position 0 the text becomes empty,
                // and after that an insertion is the one edit that can change it.
                case 2: s.resize(at); break;
                case 3: s.insert(at, 1 + size_t(r >> 40) % 8, char(next())); break;
                case 4: if (!s.empty()) s.erase(at, 1 + size_t(r >> 40) % 16); break;
                }
            }
            run(s);
        }
    }
    std::printf("%zu seeds, %d mutations each: no fault\n", seeds.size(), mutations);
    return 0;
}
