#pragma once
// Helpers of the start-up benchmarks: the process's memory (in all and by kind) and the
// median of a run of samples. The minimal window they compare the program with is a program
// of its own (MinimalWindow.cpp), which links only Qt.

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace bench {

struct ProcessMemory {
    double rssMiB = -1; // resident pages, shared libraries counted whole
    double pssMiB = -1; // resident pages, shared ones divided among their users
};

// The process's memory now (Linux: /proc/self/smaps_rollup).
inline ProcessMemory processMemory()
{
    ProcessMemory memory;
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.at(0) == "Rss:")
            memory.rssMiB = fields.at(1).toDouble() / 1024.0;
        else if (fields.at(0) == "Pss:")
            memory.pssMiB = fields.at(1).toDouble() / 1024.0;
    }
    return memory;
}

// A range of the process's memory, such as a font held in the resources of a library.
struct Region {
    const void* start = nullptr;
    std::size_t length = 0;
};

// The bytes of the region whose pages are resident in this process (Linux:
// /proc/self/pagemap, whose "present" bit every process may read of itself).
inline double residentBytes(const Region& region)
{
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY);
    if (pagemap < 0 || region.length == 0)
        return 0;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = std::uintptr_t(region.start) / page;
    const std::uintptr_t last = (std::uintptr_t(region.start) + region.length - 1) / page;
    std::vector<std::uint64_t> entries(last - first + 1);
    const ssize_t got = pread(pagemap, entries.data(), entries.size() * sizeof(std::uint64_t),
                              off_t(first * sizeof(std::uint64_t)));
    ::close(pagemap);
    double bytes = 0;
    for (std::size_t i = 0; got > 0 && i < std::size_t(got) / sizeof(std::uint64_t); ++i)
        if (entries[i] >> 63)
            bytes += double(page);
    return bytes;
}

// The resident memory by what holds it (Linux: /proc/self/smaps), in MiB: the C++ heap and
// other anonymous memory, the QML engine's own mappings (its JavaScript heap and compiled
// code), fonts and shared libraries. Fonts are font files mapped whole, and the given regions
// (fonts registered from the bytes of the resources, which lie in a library or the
// executable): their resident pages count as fonts, not as the mapping that holds them.
struct MemoryByKind {
    double heap = 0;
    double qmlEngine = 0;
    double fonts = 0;
    double libraries = 0;
    double other = 0;
};

inline MemoryByKind memoryByKind(const std::vector<Region>& fontRegions = {})
{
    MemoryByKind kinds;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return kinds;
    double* current = &kinds.other;
    double movedToFonts = 0; // MiB of the current mapping that the font regions hold
    // Read whole: the file's size is 0 to QFile, and it changes while being read.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty())
            continue;
        if (fields.at(0).contains('-') && fields.size() >= 5) {   // a mapping's heading line
            const QByteArray name = fields.size() > 5 ? fields.at(5) : QByteArray();
            if (name.isEmpty() || name == "[heap]" || name.startsWith("[anon") || name == "[stack]")
                current = &kinds.heap;
            else if (name.contains("QtQml"))
                current = &kinds.qmlEngine;
            else if (name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc"))
                current = &kinds.fonts;
            else if (name.contains(".so"))
                current = &kinds.libraries;
            else
                current = &kinds.other;
            const QList<QByteArray> bounds = fields.at(0).split('-');
            const std::uintptr_t begin = std::uintptr_t(bounds.value(0).toULongLong(nullptr, 16));
            const std::uintptr_t end = std::uintptr_t(bounds.value(1).toULongLong(nullptr, 16));
            movedToFonts = 0;
            for (const Region& region : fontRegions) {
                const std::uintptr_t from = std::max(begin, std::uintptr_t(region.start));
                const std::uintptr_t to = std::min(end, std::uintptr_t(region.start) + region.length);
                if (from < to && current != &kinds.fonts)
                    movedToFonts += residentBytes({reinterpret_cast<const void*>(from), to - from}) / (1024.0 * 1024.0);
            }
        } else if (fields.at(0) == "Rss:" && fields.size() >= 2) {
            *current += fields.at(1).toDouble() / 1024.0 - movedToFonts;
            kinds.fonts += movedToFonts;
        }
    }
    return kinds;
}

// The folder the program is started in: it reads its layout files from
// "static_config/layout/" there. The current folder when it holds them, else the build's own
// program folder (given at build time) when that does; empty, with a word on what is missing,
// when neither does.
inline QString programWorkingFolder(const char* buildProgramFolder)
{
    const QString layout = QStringLiteral("static_config/layout");
    if (QDir::current().exists(layout))
        return QDir::currentPath();
    const QDir build(QString::fromLocal8Bit(buildProgramFolder));
    if (build.exists(layout))
        return build.absolutePath();
    std::fprintf(stderr, "no layout files: neither %s/%s nor %s/%s exists; build the program (target "
                         "PendaraLayoutFiles) or run from its folder\n",
                 qPrintable(QDir::currentPath()), qPrintable(layout), qPrintable(build.absolutePath()),
                 qPrintable(layout));
    return QString();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
