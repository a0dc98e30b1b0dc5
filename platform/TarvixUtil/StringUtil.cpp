/*
 * Converts text between encodings and formats numbers, each function working without shared state.
 * wstringToString() turns wide units into code points, joining surrogate pairs, and hands them to
 * appendUtf8() for encoding. convertBetween() pumps its input through iconv in pieces of at most
 * 256 output bytes, then flushes the converter's shift state before closing it.
 */
#include <TarvixUtil/StringUtil.h>

#include <cerrno>
#include <iconv.h>
#include <iomanip>
#include <locale>
#include <sstream>

namespace TarvixUtil {

namespace {
void appendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, gives E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string wstringToString(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2) {
            // Removes the sign extension a signed 16-bit wchar_t would bring, which would spoil
            // the range tests below.
            c &= 0xFFFF;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its
                    // partner skips this and becomes U+FFFD in appendUtf8().
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string DoubleToString(double value, int digits)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << std::fixed << std::setprecision(digits < 0 ? 0 : digits) << value;
    std::string text = s.str();
    // Tested on the rounded text, not the value: -0.001 with two digits prints "-0.00" and loses
    // its sign, while "-0.01" keeps it.
    if (!text.empty() && text[0] == '-'
        && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string convertBetween(const std::string& text, const std::string& toEncoding,
                           const std::string& fromEncoding)
{
    iconv_t cd = ::iconv_open(toEncoding.c_str(), fromEncoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;

    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof(buffer);
        const std::size_t r = ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Appended before the result is looked at, because iconv may have converted some
        // characters before it reports an error.
        out.append(buffer, sizeof(buffer) - dstLeft);
        if (r != static_cast<std::size_t>(-1))
            continue;
        // The output buffer was full; iconv has advanced in and inLeft, so the next turn resumes
        // there with an empty buffer.
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ) {
            // A byte that is no character of the source, or a character the target lacks:
            // drop it and go on with the next byte.
            ++in;
            --inLeft;
            continue;
        }
        break; // EINVAL: an incomplete sequence at the end is dropped
    }
    char* dst = buffer;
    std::size_t dstLeft = sizeof(buffer);
    ::iconv(cd, nullptr, nullptr, &dst, &dstLeft); // the target's closing shift sequence
    out.append(buffer, sizeof(buffer) - dstLeft);
    ::iconv_close(cd);
    return out;
}

} // namespace TarvixUtil
