/*
 * Interprets one command line as the pendant board's shell would, with the board's file system
 * mapped onto a host folder. run() records the line, splits it with lex(), then carries out its
 * commands in order until one fails or an upload takes over, sending output to the caller or a
 * redirect target. File names go through hostPath(), which resolves them against the emulated
 * working folder. Script progress lives in a .script file below the root, because the emulator
 * program builds a new shell for each command line.
 */
#include "BoardShell.h"

#include "TestFolder.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace boardemu {

namespace {

// Splits a command line into words and operators ("&&", "&", ">", ">>", "2>&1") as sh does,
// with single quotes, double quotes and backslashes.
std::vector<std::string> lex(const std::string &line, bool &ok)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    ok = true;
    // Ends the current word. inWord decides rather than word.empty(), so a quoted empty argument
    // such as '' still comes out as a word.
    auto flush = [&] {
        if (inWord)
            out.push_back(word);
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const auto end = line.find('\'', i + 1);
            if (end == std::string::npos) { ok = false; return out; }
            // Quoted text joins the word in progress, so a'b c'd gives the single word ab cd.
            word += line.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\' && j + 1 < line.size())
                    ++j;
                word += line[j];
            }
            if (j >= line.size()) { ok = false; return out; }
            inWord = true;
            i = j;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush();
        } else if (c == '&') {
            flush();
            if (i + 1 < line.size() && line[i + 1] == '&') { out.push_back("&&"); ++i; }
            else out.push_back("&");
        } else if (c == '>') {
            flush();
            if (i + 1 < line.size() && line[i + 1] == '>') { out.push_back(">>"); ++i; }
            else out.push_back(">");
        } else if (c == '2' && !inWord && line.compare(i, 4, "2>&1") == 0) {
            flush();
            out.push_back("2>&1");
            i += 3;
        } else if (c == ';' || c == '|' || c == '`' || c == '$' || c == '<' || c == '(' || c == ')') {
            ok = false;  // the update library never sends these unquoted
            return out;
        } else {
            word += c;
            inWord = true;
        }
    }
    flush();
    return out;
}

struct Scenario
{
    std::vector<std::string> progress;
    std::string error;
    bool failUnzip = false;
};

// A missing file yields the defaults: no progress values, no error, and unzip works. Unknown keys
// are skipped, among them drop-scp, which the emulator program looks up itself. Several progress
// lines add up to one list.
Scenario readScenario(const std::string &file)
{
    Scenario s;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key, v;
        ls >> key;
        if (key == "progress")
            while (ls >> v) s.progress.push_back(v);
        else if (key == "error")
            ls >> s.error;
        else if (key == "fail-unzip")
            s.failUnzip = true;
    }
    return s;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text, bool append)
{
    std::ofstream out(path, append ? std::ios::app | std::ios::binary : std::ios::trunc | std::ios::binary);
    out << text;
}

} // namespace

BoardShell::BoardShell(std::string root, std::string recordFile) : m_root(std::move(root)), m_record(std::move(recordFile))
{
    std::error_code ec;
    // m_cwd already holds its default here. /root has to exist for a plain cd, and /tmp for the
    // progress and error files, since writeFile() creates no folders.
    fs::create_directories(hostPath("/root"), ec);
    fs::create_directories(hostPath("/tmp"), ec);
}

std::string BoardShell::boardPath(const std::string &p) const
{
    if (!p.empty() && p[0] == '/')
        return fs::path(p).lexically_normal().string();
    return (fs::path(m_cwd) / p).lexically_normal().string();
}

std::string BoardShell::hostPath(const std::string &p) const
{
    // With /root as working folder, ../tmp/a.zip becomes /tmp/a.zip and then tmp/a.zip below
    // m_root. The leading slash has to go because joining an absolute path would replace m_root.
    const std::string b = boardPath(p);
    // Paths cannot climb out of the board's root.
    std::string rel = fs::path(b).relative_path().lexically_normal().string();
    while (rel.rfind("../", 0) == 0)
        rel.erase(0, 3);
    if (rel == "..")
        rel.clear();
    return (fs::path(m_root) / rel).string();
}

int BoardShell::run(const std::string &line, std::string &out, std::string &errOut)
{
    {
        std::ofstream rec(m_record, std::ios::app);
        // Line breaks turn into spaces so that one call makes one line in the record. This happens
        // before parsing, so lines rejected as syntax errors are recorded too.
        std::string flat = line;
        for (char &c : flat)
            if (c == '\n' || c == '\r')
                c = ' ';
        rec << flat << "\n";
    }
    bool ok = false;
    const auto tokens = lex(line, ok);
    if (!ok) {
        errOut += "sh: syntax error\n";
        return 2;
    }
    // Read afresh on each call, so a test can change the scenario between two commands.
    const Scenario scenario = readScenario(m_root + "/.scenario");
    int status = 0;
    std::size_t i = 0;
    while (i < tokens.size()) {
        // One simple command up to "&&" or "&".
        std::vector<std::string> words;
        std::string redirect;
        bool append = false, errToOut = false, background = false;
        for (; i < tokens.size() && tokens[i] != "&&" && tokens[i] != "&"; ++i) {
            if ((tokens[i] == ">" || tokens[i] == ">>") && i + 1 < tokens.size()) {
                append = tokens[i] == ">>";
                redirect = tokens[++i];
            } else if (tokens[i] == "2>&1") {
                errToOut = true;
            } else {
                words.push_back(tokens[i]);
            }
        }
        if (i < tokens.size() && tokens[i] == "&")
            background = true;
        ++i;
        if (words.empty())
            continue;

        std::string o, e;
        const std::string &cmd = words[0];
        status = 0;
        if (cmd == "cd") {
            const std::string target = words.size() > 1 ? words[1] : "/root";
            std::error_code ec;
            const auto st = fs::status(hostPath(target), ec);
            if (!fs::exists(st)) {
                e = "sh: cd: can't cd to " + target + ": No such file or directory\n";
                status = 2;
            } else if (!fs::is_directory(st)) {
                e = "sh: cd: can't cd to " + target + ": Not a directory\n";
                status = 2;
            } else {
                // Stored as a board path, so later commands of this line resolve relative names
                // against it; the host process's own working folder stays as it is.
                m_cwd = boardPath(target);
            }
        } else if (cmd == "date") {
            char buf[64];
            const std::time_t now = std::time(nullptr);
            std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S UTC %Y\n", std::gmtime(&now));
            o = buf;
        } else if (cmd == "unzip" && words.size() == 5 && words[1] == "-o" && words[3] == "-d") {
            if (scenario.failUnzip) {
                e = "unzip:  cannot find or open " + words[2] + "\n";
                status = 9;
            } else {
                // Both paths are translated first because the real unzip works on host files.
                // runCommand() gathers stdout and stderr together, so unzip's own error text also
                // lands in o.
                status = runCommand({"/usr/bin/unzip", "-o", hostPath(words[2]), "-d", hostPath(words[4])}, &o);
            }
        } else if (cmd == "rm" && words.size() == 2) {
            std::error_code ec;
            if (!fs::remove(hostPath(words[1]), ec)) {
                e = "rm: can't remove '" + words[1] + "': No such file or directory\n";
                status = 1;
            }
        } else if (cmd == "ls" && words.size() == 3 && words[1] == "-l") {
            std::error_code ec;
            if (fs::exists(hostPath(words[2]), ec)) {
                o = "-rw-r--r--    1 root     root     " + std::to_string(fs::file_size(hostPath(words[2]), ec)) + " " + words[2] + "\n";
            } else {
                e = "ls: " + words[2] + ": No such file or directory\n";
                status = 1;
            }
        } else if (cmd == "chmod") {
            status = 0;
        } else if (cmd == "echo") {
            for (std::size_t k = 1; k < words.size(); ++k)
                o += (k > 1 ? " " : "") + words[k];
            o += "\n";
        } else if (cmd == "tail" && words.size() == 4 && words[2] == "-n") {
            const std::string file = hostPath(words[1]);
            // The running script moves its progress one step per poll.
            if (words[1] == "/tmp/bsp_progress" && fs::exists(m_root + "/.script")) {
                // The counter is the number of values already shown. With progress 10 57 100 and
                // error 12, the first three polls write 10, 57 and 100 and raise .script from 0 to
                // 3; the fourth leaves 100 in place and writes ERR12. The leading 0 lets stoul()
                // read an empty .script as step 0.
                std::size_t step = std::stoul("0" + readFile(m_root + "/.script"));
                if (step < scenario.progress.size()) {
                    writeFile(file, scenario.progress[step] + "\n", false);
                    writeFile(m_root + "/.script", std::to_string(step + 1), false);
                } else if (!scenario.error.empty()) {
                    writeFile(hostPath("/tmp/bsp_err_file"), "ERR" + scenario.error + "\n", false);
                }
            }
            if (!fs::exists(file)) {
                e = "tail: can't open '" + words[1] + "': No such file or directory\n";
                status = 1;
            } else {
                std::istringstream in(readFile(file));
                std::string l, last;
                while (std::getline(in, l))
                    last = l;
                o = last + "\n";
            }
        } else if (cmd == "cat" && words.size() == 2) {
            o = readFile(hostPath(words[1]));
        } else if (fs::path(cmd).filename() == "vyx_bsp_update.sh") {
            // The script must already be on the emulated board, and a name such as
            // ./vyx_bsp_update.sh resolves against the folder set by cd. Starting it again resets
            // .script to 0, which replays the progress values.
            if (!fs::exists(hostPath(cmd))) {
                e = "sh: " + cmd + ": not found\n";
                status = 127;
            } else {
                // Recorded, never run: the scenario plays the script.
                writeFile(m_root + "/.script", "0", false);
                o = "update script started\n";
            }
        } else if (cmd == "scp" && words.size() >= 3 && words[1] == "-t") {
            // The file arrives on stdin, which run() does not read, so it only notes the sink and
            // the host path and returns at once; the rest of the line is not carried out.
            m_exec = "scp-sink";
            m_execTarget = hostPath(words.back());
            return 0;
        } else {
            e = "sh: " + cmd + ": not found\n";
            status = 127;
        }
        (void)background;
        // Merged before the redirect is applied, so cmd > file 2>&1 puts the error text into the
        // file as well.
        if (errToOut) {
            o += e;
            e.clear();
        }
        if (!redirect.empty())
            writeFile(hostPath(redirect), o, append);
        else
            out += o;
        errOut += e;
        if (status != 0)
            break;  // "&&" stops at the first failure
    }
    // The status of the last command carried out, or 0 for a line without any.
    return status;
}

} // namespace boardemu
