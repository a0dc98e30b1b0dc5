#pragma once

// The fields of a controller record at their byte offsets.  The records are packed, so a
// field is copied out and in, never referenced where it lies.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace RecordBytes {

template<class T>
T get(const uint8_t *base, size_t offset)
{
    T v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

template<class T>
void put(uint8_t *base, size_t offset, T v)
{
    std::memcpy(base + offset, &v, sizeof v);
}

} // namespace RecordBytes
