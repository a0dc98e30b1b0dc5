#pragma once
// A fresh folder below the test's sandbox that becomes the working folder (the library
// writes its package and known-hosts file there) and is removed at the end.

#include <string>
#include <vector>

namespace boardemu {

class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_previous;
};

// Writes text into a file, creating its folders.
void writeText(const std::string &path, const std::string &text);
std::string readText(const std::string &path);
// Runs a program (no shell) and returns its exit status; its output is collected.
int runCommand(const std::vector<std::string> &args, std::string *output = nullptr);

} // namespace boardemu
