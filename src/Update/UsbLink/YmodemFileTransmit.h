// Sends one file at a time over a slot's USB console by YMODEM, on a thread of its own,
// while the host polls progress (percent) and status (SendFileStatus).
#pragma once

#include "PelquinGlobal.h"
#include "Ymodem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

class USBDriver;

class PELQUIN_EXPORT YmodemFileTransmit : public Ymodem
{
public:
    static constexpr int kPathCapacity = 260;
    // How long a frame's write may wait for a line that takes no byte.
    static constexpr std::chrono::seconds kStallLimit{5};

    YmodemFileTransmit();
    ~YmodemFileTransmit() override;

    void setDriver(USBDriver *driver);
    // length counts the terminating NUL; -1 (and an empty path) for a null path or more
    // than 260 bytes.
    int setPath(const char *path, int length);

    // Opens the driver and starts the transfer thread; false when the driver cannot open.
    bool start();
    // Ends a transfer: closes the file, sends the cancel, status 3, and waits for the
    // transfer thread to finish.
    void stop();
    // Waits for the transfer thread to end by itself.
    void wait();
    // Ends the transfer thread after its current step, without a word on the line: for
    // the end of the process, when the line may already be gone.
    void quit();
    bool isRunning() const { return m_running.load() != 0; }

    int progress() const { return m_progress.load(); }
    int status() const { return m_status.load(); }
    // Marks the last transfer as failed without starting one.
    void setFailed() { m_status.store(StatusError); }

protected:
    Code callback(int status, std::uint8_t *buffer, int &length) override;
    int read(std::uint8_t *buffer, int length) override;
    int write(const std::uint8_t *buffer, int length) override;
    virtual void startThread();

private:
    void run();
    void closeFile();
    void joinThread();

    std::atomic<int> m_running{0};
    std::FILE *m_file = nullptr;
    std::atomic<int> m_progress{0};
    std::atomic<int> m_status{0};
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_bytesRead = 0;
    std::thread m_thread;
    USBDriver *m_driver = nullptr;
    char m_path[kPathCapacity + 1] = {};
    std::mutex m_stepLock;   // one step, or the whole of stop, at a time
    std::mutex m_threadLock; // starting and joining the transfer thread
};
