// Fuzz entry of the FTP client's parsers: the input is what a server sends on the control
// connection (given to the reply reader in pieces the first byte sizes) and in a listing.
// Every reply and line goes through the parsers that read it; none may read outside its
// text, overflow, or give a port, size or time out of its range.

#include <TarvixUtil/ftptext_p.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace detail = TarvixUtil::ftp::detail;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void parseAll(const std::string& text)
{
    const int epsv = detail::epsvPort(text);
    check(epsv == -1 || (epsv > 0 && epsv < 65536));
    const int pasv = detail::pasvPort(text);
    check(pasv == -1 || (pasv > 0 && pasv < 65536));
    check(detail::parseSize(text) >= -1);
    check(detail::parseModificationTime(text) >= -1);
    check(detail::quotedPath(text).size() <= text.size());
    (void)detail::maskSecret(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t piece = 1 + data[0] % 64;

    detail::ReplyReader reader;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::size_t n = std::min(piece, input.size() - at);
        reader.add(input.data() + at, n);
        detail::answer a;
        while (reader.take(a)) {
            check(a.code >= 100 && a.code <= 999);
            check(a.text.size() <= detail::ReplyReader::maxLine);
            parseAll(a.text);
            parseAll(a.reason);
        }
    }

    const std::vector<std::string> lines = detail::parseLines(input);
    const std::string name = lines.empty() ? std::string("cfg.dat") : lines.back().substr(lines.back().rfind(' ') + 1);
    (void)detail::matchListing(lines, name);
    check(detail::listedSize(lines, name) >= -1);
    for (const std::string& n : detail::parseNameList(input))
        check(!n.empty() && n.find('/') == std::string::npos);
    for (const std::string& line : lines)
        parseAll(line);
    return 0;
}
