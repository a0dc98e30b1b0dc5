#include "YmodemFileTransmit.h"
#include "USBDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

YmodemFileTransmit::YmodemFileTransmit()
    : Ymodem(499, 5, 999)
{
}

YmodemFileTransmit::~YmodemFileTransmit()
{
    m_running.store(0);
    joinThread();
    closeFile();
}

void YmodemFileTransmit::setDriver(USBDriver *driver)
{
    m_driver = driver;
}

int YmodemFileTransmit::setPath(const char *path, int length)
{
    if (!path || length > kPathCapacity || length < 0) {
        std::memset(m_path, 0, sizeof m_path);
        return -1;
    }
    std::memset(m_path, 0, sizeof m_path);
    // Copies no further than the text's own end, whatever length the caller claims.
    std::memcpy(m_path, path, strnlen(path, static_cast<std::size_t>(length)));
    return 0;
}

bool YmodemFileTransmit::start()
{
    // The previous transfer's thread has ended or is made to end before a new one starts.
    joinThread();
    m_progress.store(0);
    m_status.store(StatusEstablish);
    if (!m_driver || !m_driver->open())
        return false;
    m_running.store(1);
    startThread();
    return true;
}

void YmodemFileTransmit::startThread()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    m_thread = std::thread(&YmodemFileTransmit::run, this);
}

void YmodemFileTransmit::run()
{
    {
        std::lock_guard<std::mutex> guard(m_stepLock);
        step();
    }
    while (m_running.load()) {
        const int now = m_status.load();
        if (now != StatusEstablish && now != StatusTransmit)
            break;
        {
            std::lock_guard<std::mutex> guard(m_stepLock);
            if (!m_running.load())
                break;
            step();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_running.store(0);
}

void YmodemFileTransmit::stop()
{
    // Ends a frame's write that waits for a stalled line, so that the lock comes free.
    m_running.store(0);
    {
        std::lock_guard<std::mutex> guard(m_stepLock);
        closeFile();
        abort();
        m_status.store(StatusAbort);
        m_running.store(0);
    }
    joinThread();
}

void YmodemFileTransmit::wait()
{
    joinThread();
}

void YmodemFileTransmit::quit()
{
    m_running.store(0);
    joinThread();
}

void YmodemFileTransmit::joinThread()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void YmodemFileTransmit::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

Ymodem::Code YmodemFileTransmit::callback(int status, std::uint8_t *buffer, int &length)
{
    switch (status) {
    case StatusEstablish: {
        closeFile();
        m_file = std::fopen(m_path, "rb");
        struct stat info{};
        if (!m_file || fstat(fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode)) {
            closeFile();
            m_status.store(StatusError);
            return CodeCan;
        }
        m_fileSize = static_cast<std::uint64_t>(info.st_size);
        m_bytesRead = 0;
        // The receiver writes into the folder it was started in: the header names the
        // file, not the folder it has on this host.
        const char *slash = std::strrchr(m_path, '/');
        const char *name = slash ? slash + 1 : m_path;
        char size[24];
        const int sizeLength = std::snprintf(size, sizeof size, "%llu",
                                             static_cast<unsigned long long>(m_fileSize));
        const std::size_t nameLength = std::strlen(name);
        if (nameLength == 0 || nameLength + 1 + static_cast<std::size_t>(sizeLength) + 1 > 128) {
            closeFile();
            m_status.store(StatusError);
            return CodeCan;
        }
        std::memset(buffer, 0, 128);
        std::memcpy(buffer, name, nameLength);
        std::memcpy(buffer + nameLength + 1, size, static_cast<std::size_t>(sizeLength));
        length = 128;
        m_status.store(StatusEstablish);
        return CodeAck;
    }
    case StatusTransmit: {
        if (m_bytesRead == m_fileSize) {
            m_status.store(StatusTransmit);
            return CodeEot;
        }
        if (!m_file) {
            m_status.store(StatusError);
            return CodeCan;
        }
        const std::uint64_t left = m_fileSize - m_bytesRead;
        const int block = left > static_cast<std::uint64_t>(kShortBlock) ? longBlockSize()
                                                                          : kShortBlock;
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(left, static_cast<std::uint64_t>(block)));
        const std::size_t got = std::fread(buffer, 1, wanted, m_file);
        if (got != wanted) {
            // The file shrank or could not be read: the receiver must not be told the
            // file is complete.
            closeFile();
            m_status.store(StatusError);
            return CodeCan;
        }
        m_bytesRead += got;
        length = block;
        m_progress.store(static_cast<int>(m_bytesRead * 100 / m_fileSize));
        m_status.store(StatusTransmit);
        return CodeAck;
    }
    case StatusFinish:
        closeFile();
        m_status.store(StatusFinish);
        return CodeAck;
    case StatusAbort:
    case StatusTimeout:
        closeFile();
        m_status.store(status);
        return CodeCan;
    default:
        closeFile();
        m_status.store(StatusError);
        return CodeCan;
    }
}

int YmodemFileTransmit::read(std::uint8_t *buffer, int length)
{
    if (!m_driver)
        return 0;
    const int result = m_driver->read(buffer, length);
    if (result <= 0 || m_driver->lastReadTimedOut())
        return 0;
    return result;
}

// A frame goes out whole: a bulk write that moved only part of it (the line's time-out
// passed while the board was still taking the bytes) is followed by writes of the rest.
// A cut frame would reach the receiver as the start of a frame whose remainder is the
// next frame sent, which no receiver can tell from damage.  Writes that time out without
// moving a byte are tried again while the transfer runs, until the line has taken nothing
// for kStallLimit; a failure of the device ends the write at once.
int YmodemFileTransmit::write(const std::uint8_t *buffer, int length)
{
    if (!m_driver)
        return -1;
    using Clock = std::chrono::steady_clock;
    int done = 0;
    auto lastProgress = Clock::now();
    while (done < length) {
        const int result = m_driver->write(buffer + done, length - done);
        if (result > 0) {
            done += std::min(result, length - done);
            lastProgress = Clock::now();
            continue;
        }
        const bool stalled = result == 0 || result == kVyxUsbTimeout;
        if (!stalled || !m_running.load() || Clock::now() - lastProgress > kStallLimit)
            return done > 0 ? done : result;
    }
    return done;
}
