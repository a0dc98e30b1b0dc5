#pragma once
// CRC-32 of the configuration files' JSON text: the reflected CRC-32 with polynomial
// 0xEDB88320 and a final XOR with 0xFFFFFFFF.  Started with 0xFFFFFFFF it equals zlib's
// crc32(); the check value of "123456789" is 0xCBF43926.

#include <cstddef>
#include <cstdint>
#include <string>

namespace TarvixUtil {

class Crc32
{
public:
    uint32_t FromString(const std::string& text, uint32_t init) const;
    // The same over a part of a text, without copying it out.
    uint32_t FromBytes(const char* data, size_t size, uint32_t init) const;
};

} // namespace TarvixUtil
