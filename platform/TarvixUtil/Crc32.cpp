#include <TarvixUtil/Crc32.h>

#include <array>

namespace TarvixUtil {

namespace {
std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
} // namespace

uint32_t Crc32::FromString(const std::string& text, uint32_t init) const
{
    static const std::array<uint32_t, 256> table = makeTable();
    uint32_t crc = init;
    for (unsigned char byte : text)
        crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace TarvixUtil
