#pragma once
// The process of a test's peer server, which dies with the test: a suite that CTest kills at
// its limit, or that crashes, takes its servers with it (a paused one too) instead of leaving
// them to hold ports and processor time for the suites after it.

#include <QProcess>

#include <sys/types.h>

class PeerProcess : public QProcess
{
public:
    PeerProcess();

protected:
    void setupChildProcess() override;

private:
    pid_t m_test;   // the test's process, the server's parent
};
