#pragma once

// Little-endian fields at byte offsets of a record, as the controller reads and writes them.

#include <cstdint>
#include <cstring>
#include <string>

namespace sim {
namespace conveyor {

template<class T>
T getLe(const uint8_t* base, int offset)
{
    T v;
    std::memcpy(&v, base + offset, sizeof v);   // the build targets are little-endian
    return v;
}

template<class T>
void putLe(uint8_t* base, int offset, T v)
{
    std::memcpy(base + offset, &v, sizeof v);
}

// A zero-terminated text of at most size - 1 bytes in a fixed field.
inline void putText(uint8_t* base, int offset, int size, const std::string& text)
{
    std::memset(base + offset, 0, size_t(size));
    std::memcpy(base + offset, text.data(), std::min(text.size(), size_t(size - 1)));
}

} // namespace conveyor
} // namespace sim
