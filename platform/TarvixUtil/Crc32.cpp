#include <TarvixUtil/Crc32.h>

#include <zlib.h>

#include <limits>

namespace TarvixUtil {

uint32_t Crc32::FromString(const std::string& text, uint32_t init) const
{
    return FromBytes(text.data(), text.size(), init);
}

uint32_t Crc32::FromBytes(const char* data, size_t size, uint32_t init) const
{
    // zlib's crc32() takes and gives the register XORed with 0xFFFFFFFF; it reads several
    // bytes a step, several times faster than a byte-wise table over a belt file.
    uLong crc = init ^ 0xFFFFFFFFu;
    const auto* bytes = reinterpret_cast<const Bytef*>(data);
    while (size > 0) {
        const uInt step = size > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max() : uInt(size);
        crc = crc32(crc, bytes, step);
        bytes += step;
        size -= step;
    }
    return uint32_t(crc);
}

} // namespace TarvixUtil
