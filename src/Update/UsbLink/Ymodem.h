// YMODEM sender engine with CRC-16: stages, control codes, frames, counters and time-outs.
// The file and the line are reached only through the three virtual operations; one call
// of step() is one poll of the line.
#pragma once

#include "PelquinGlobal.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// State of an upload, as the host polls it.
enum SendFileStatus {
    StatusEstablish = 0, // block 0 (file name and size) is being prepared or sent
    StatusTransmit = 1,  // data blocks are being sent
    StatusFinish = 2,    // the receiver acknowledged the end of the batch
    StatusAbort = 3,     // the receiver cancelled, or the host stopped the transfer
    StatusTimeout = 4,   // the receiver never asked for block 0
    StatusError = 5,     // too many NAK or "C", no answer after block 0, or a file error
};

class PELQUIN_EXPORT Ymodem
{
public:
    enum Code : std::uint8_t {
        CodeNone = 0x00,
        CodeSoh = 0x01,
        CodeStx = 0x02,
        CodeEot = 0x04,
        CodeAck = 0x06,
        CodeNak = 0x15,
        CodeCan = 0x18,
        CodeC = 0x43,
        CodeA = 0x41,
        CodeSmallA = 0x61,
    };

    enum Stage {
        StageNone = 0,
        StageEstablishing = 1,
        StageEstablished = 2,
        StageTransmitting = 3,
        StageFinishing = 4,
        StageFinished = 5,
    };

    static constexpr int kShortBlock = 128;
    // A lone cancel code followed by this much silence ends the transfer as cancelled,
    // however long each silent poll takes (with the driver's 1000 ms read, a resend period
    // of 500 polls would be more than eight minutes).
    static constexpr std::chrono::seconds kLoneCancelSilence{10};
    static constexpr int kLongBlock = 0x20000;

    Ymodem(int timeDivide = 499, int timeMax = 5, int errorMax = 999);
    virtual ~Ymodem();

    Ymodem(const Ymodem &) = delete;
    Ymodem &operator=(const Ymodem &) = delete;

    void setTimeDivide(int timeDivide) { m_timeDivide = timeDivide; }
    void setTimeMax(int timeMax) { m_timeMax = timeMax; }
    void setErrorMax(int errorMax) { m_errorMax = errorMax; }
    // Data bytes of a long (STX) block: 131072 for the board's receiver, 1024 for a
    // standard YMODEM receiver.  Clamped to 129 .. 131072.
    void setLongBlockSize(int bytes);
    int longBlockSize() const { return m_longBlock; }
    // Silent polls after the closing empty block 0 before the batch counts as finished
    // (console text in place of its acknowledgement ends the batch at once).
    void setFinishPatience(int polls) { m_finishPatience = polls; }

    // The receiver has already asked for block 0 (its "C" was read with the console's
    // text before the transfer started): the first poll answers it.
    void setReceiverWaiting(bool waiting) { m_receiverWaiting = waiting; }

    void step();
    void abort();

    int stage() const { return m_stage; }

    // CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final inversion.
    static std::uint16_t crc16(const std::uint8_t *data, std::size_t length);

protected:
    // The file side: asked for block 0 (status 0) or the next data (status 1), told of the
    // outcome (2 to 5).  Answers CodeAck (data in buffer, length set), CodeEot (no more
    // data) or CodeCan (stop).
    virtual Code callback(int status, std::uint8_t *buffer, int &length) = 0;
    // Bytes read from the line, 0 when nothing came.
    virtual int read(std::uint8_t *buffer, int length) = 0;
    virtual int write(const std::uint8_t *buffer, int length) = 0;

private:
    std::uint8_t receive();
    bool isCancelled(std::uint8_t code);
    void reset();
    void resetCounters();
    void writeFrame();
    void writeCancel();
    void giveUp(int status);
    void cancelledByReceiver();
    bool timerExpired();
    bool errorLimitReached();
    void buildFrame(std::uint8_t block, int dataLength);
    Code requestData(int &length);
    void prepareEot();
    void nakOrSilence(std::uint8_t code);
    void stepEstablishing(std::uint8_t code);
    void stepEstablished(std::uint8_t code);
    void stepTransmitting(std::uint8_t code);
    void stepFinishing(std::uint8_t code);
    void stepFinished(std::uint8_t code);

    int m_timeDivide;
    int m_timeMax;
    int m_errorMax;
    int m_timeCount = 0;
    int m_errorCount = 0;
    std::uint8_t m_blockNumber = 0;
    int m_receiveState = 0;
    int m_stage = StageNone;
    std::uint8_t m_answer = 0;
    std::uint8_t m_receiveFrame[kLongBlock + 4] = {};
    std::uint8_t m_transmitFrame[kLongBlock + 5] = {};
    int m_receiveCount = 0;
    int m_transmitLength = 0;
    int m_longBlock = kLongBlock;
    int m_finishPatience = 10;
    bool m_cancelPending = false;
    int m_cancelSilence = 0; // silent polls since a lone cancel code
    std::chrono::steady_clock::time_point m_cancelSeen{};
    bool m_receiverWaiting = false;
};
