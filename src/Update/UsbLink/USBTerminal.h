// Shell text to and from a board's console over its slot's USB driver.
#pragma once

#include "PelquinGlobal.h"

#include <string>

class USBDriver;

class PELQUIN_EXPORT USBTerminal
{
public:
    // read-all gives up on a console that never falls silent after this much text.
    static constexpr std::size_t kReadAllLimit = 1024 * 1024;

    explicit USBTerminal(USBDriver *driver = nullptr);

    void setDriver(USBDriver *driver) { m_driver = driver; }
    // Writes; a failed write reopens the device and is tried once more.
    int write(const unsigned char *data, int length);
    int write(const std::string &text);
    // Everything the console says until a read times out.
    std::string readAll();
    // Starts the board's YMODEM receiver in folder; false when the folder cannot be named
    // on one shell line.
    bool prepareReceive(const std::string &folder);
    // The console's answer to the receiver's start.
    const std::string &receiverAnswer() const { return m_receiverAnswer; }
    void reopen();

private:
    USBDriver *m_driver;
    unsigned char m_receive[1024] = {};
    std::string m_receiverAnswer;
};
