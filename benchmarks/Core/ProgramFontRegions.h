#pragma once
// The program's fonts as registered: the bytes of its resources, so that the memory by kind
// can count their pages apart (the floor program has none, so this stays out of
// BenchProcess.h).

#include "AppFonts.h"
#include "BenchProcess.h"

#include <QResource>

#include <vector>

namespace bench {

inline std::vector<Region> programFontRegions()
{
    std::vector<Region> regions;
    for (const QString& path : Pendara::applicationFontFiles()) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            regions.push_back({resource.data(), std::size_t(resource.size())});
    }
    return regions;
}

} // namespace bench
