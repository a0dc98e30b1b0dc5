#include "IniFile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace havrek {

namespace {

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// "[name]" -> name; not a section line -> no value.
bool sectionName(const std::string &line, std::string &name)
{
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

bool keyOf(const std::string &line, std::string &key, std::string &value)
{
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#')
        return false;
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

bool readLines(const std::string &path, std::vector<std::string> &lines, std::string &eol, bool &exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    eol = "\r\n";
    if (!exists)
        return true;
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad())
        return false;
    const std::string text = buf.str();
    if (text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos)
        eol = "\n";
    std::string line;
    std::istringstream ls(text);
    while (std::getline(ls, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

} // namespace

bool replaceFileAtomically(const std::string &path, const std::string &content)
{
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writeIniValue(const std::string &path, const std::string &section, const std::string &key, const std::string &value)
{
    std::vector<std::string> lines;
    std::string eol;
    bool exists = false;
    if (!readLines(path, lines, eol, exists))
        return false;

    bool inSection = false, done = false;
    std::size_t sectionEnd = std::string::npos;  // index after the section's last non-blank line
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name, k, v;
        if (sectionName(lines[i], name)) {
            if (inSection)
                break;
            inSection = sameName(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyOf(lines[i], k, v) && sameName(k, key)) {
            lines[i] = k + "=" + value;
            done = true;
        } else if (!trim(lines[i]).empty()) {
            sectionEnd = i + 1;
        }
    }
    if (!done) {
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        } else {
            lines.insert(lines.begin() + std::ptrdiff_t(sectionEnd), key + "=" + value);
        }
    }
    std::string out;
    for (const auto &l : lines)
        out += l + eol;
    return replaceFileAtomically(path, out);
}

std::string readIniValue(const std::string &path, const std::string &section, const std::string &key)
{
    std::vector<std::string> lines;
    std::string eol;
    bool exists = false;
    readLines(path, lines, eol, exists);
    bool inSection = false;
    for (const auto &line : lines) {
        std::string name, k, v;
        if (sectionName(line, name))
            inSection = sameName(name, section);
        else if (inSection && keyOf(line, k, v) && sameName(k, key))
            return v;
    }
    return {};
}

} // namespace havrek
