#pragma once
// A small emulation of the pendant board's shell for the update tests.  It understands the
// command lines the update library sends (cd, date, unzip, rm, ls, chmod, echo, tail, cat,
// the update script, scp's sink), maps every board path below a root folder, records each
// line it is given, and never runs the real update script: the script's progress comes from
// a scenario file the test writes.
//
// Scenario file <root>/.scenario, one directive per line:
//   progress 10 57 100   values the progress file shows, one per progress poll
//   error 12             after the values ran out, the error file reads "ERR12"
//   fail-unzip           the package cannot be unpacked
//   drop-scp             the upload is cut off halfway

#include <string>

namespace boardemu {

class BoardShell
{
public:
    BoardShell(std::string root, std::string recordFile);
    // Runs one command line as the board's shell would; output on out (stdout) and err.
    int run(const std::string &line, std::string &out, std::string &err);
    // scp's sink for an upload, or another program that takes over the process: argv to
    // exec after run() returned 0 and set it.
    const std::string &execProgram() const { return m_exec; }
    const std::string &execTarget() const { return m_execTarget; }

private:
    std::string boardPath(const std::string &p) const;
    std::string hostPath(const std::string &p) const;
    std::string m_root;
    std::string m_record;
    std::string m_cwd = "/root";
    std::string m_exec;
    std::string m_execTarget;
};

} // namespace boardemu
