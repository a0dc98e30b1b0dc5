/*
 * Carries shell text over a slot's USB driver and gathers the console's replies in one string. A
 * read or write that fails reopens the device and is tried once more. Nothing here locks:
 * m_receive is shared by reads, so callers in UsbLink.cpp hold the slot's lock.
 */
#include "USBTerminal.h"
#include "USBDriver.h"

#include <cstring>
#include <iostream>

namespace {

// The folder as one word for the board's shell, whatever characters it holds.
std::string shellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A quote closes the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

constexpr int kReadChunk = 512;

} // namespace

USBTerminal::USBTerminal(USBDriver *driver)
    : m_driver(driver)
{
}

int USBTerminal::write(const unsigned char *data, int length)
{
    if (!m_driver)
        return -1;
    int result = m_driver->write(data, length);
    if (result < 0) {
        m_driver->reOpen();
        result = m_driver->write(data, length);
    }
    return result;
}

int USBTerminal::write(const std::string &text)
{
    return write(reinterpret_cast<const unsigned char *>(text.data()),
                 static_cast<int>(text.size()));
}

std::string USBTerminal::readAll()
{
    std::string text;
    text.reserve(1024);
    if (!m_driver)
        return text;
    while (text.size() < kReadAllLimit) {
        // Cleared so that a read that stores nothing leaves a zero first byte, which ends the
        // loop.
        std::memset(m_receive, 0, kReadChunk);
        int result = m_driver->read(m_receive, kReadChunk);
        if (result < 0) {
            m_driver->reOpen();
            std::memset(m_receive, 0, kReadChunk);
            result = m_driver->read(m_receive, kReadChunk);
        }
        if (result == -1 || m_receive[0] == 0)
            break;
        // The area beyond the first 512 bytes stays zero, so the text always ends there.
        text.append(reinterpret_cast<const char *>(m_receive),
                    strnlen(reinterpret_cast<const char *>(m_receive), kReadChunk));
    }
    return text;
}

bool USBTerminal::prepareReceive(const std::string &folder)
{
    // The explicit length 3 keeps the NUL in the searched set.
    if (folder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    // Drains old output, then that of the interrupted program, so neither mixes into the answer.
    readAll();
    const unsigned char interrupt = 0x03;
    write(&interrupt, 1);
    readAll();
    write("cd " + shellQuoted(folder) + "\n");
    write("rm update_package_tmp.zip \r\n");
    write("lrz --ymodem --overwrite\r\n");
    // SendFile checks whether this ends in 'C', the receiver's request for block 0.
    m_receiverAnswer = readAll();
    std::cout << "ReadyGetFile,getLine:" << m_receiverAnswer << std::endl;
    return true;
}

void USBTerminal::reopen()
{
    if (m_driver)
        m_driver->reOpen();
}
