#include "Ymodem.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kShortFrame = Ymodem::kShortBlock + 5;
constexpr int kLongFrame = Ymodem::kLongBlock + 5;
constexpr int kCancelBytes = 5;
} // namespace

Ymodem::Ymodem(int timeDivide, int timeMax, int errorMax)
    : m_timeDivide(timeDivide)
    , m_timeMax(timeMax)
    , m_errorMax(errorMax)
{
}

Ymodem::~Ymodem() = default;

void Ymodem::setLongBlockSize(int bytes)
{
    m_longBlock = std::clamp(bytes, kShortBlock + 1, kLongBlock);
}

namespace {

// CRC-16/XMODEM of every byte value, so that a long block costs one look-up per byte.
struct CrcTable
{
    std::uint16_t entry[256];
    constexpr CrcTable()
        : entry()
    {
        for (int value = 0; value < 256; ++value) {
            std::uint16_t crc = static_cast<std::uint16_t>(value << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<std::uint16_t>(crc << 1);
            entry[value] = crc;
        }
    }
};

constexpr CrcTable kCrcTable;

} // namespace

std::uint16_t Ymodem::crc16(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable.entry[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

std::uint8_t Ymodem::receive()
{
    if (m_receiveState == 0) {
        // Cleared first: a read that timed out leaves the byte as it was.
        m_answer = CodeNone;
        if (read(&m_answer, 1) <= 0)
            return CodeNone;
        if (m_answer == CodeSoh || m_answer == CodeStx) {
            m_receiveState = m_answer == CodeSoh ? 1 : 2;
            m_receiveCount = 0;
        } else {
            return m_answer;
        }
    }
    const int whole = (m_receiveState == 1 ? kShortFrame : kLongFrame) - 1;
    const int missing = whole - m_receiveCount;
    const int got = read(m_receiveFrame + m_receiveCount, missing);
    if (got > 0)
        m_receiveCount += std::min(got, missing);
    if (m_receiveCount < whole)
        return CodeNone;
    const std::uint8_t code = m_receiveState == 1 ? CodeSoh : CodeStx;
    m_receiveState = 0;
    m_receiveCount = 0;
    return code;
}

// A receiver cancels with a run of cancel codes (CAN, or "A"/"a"); one such byte alone is
// console text, such as the "a" of a receiver's "waiting to receive." banner.
bool Ymodem::isCancelled(std::uint8_t code)
{
    const bool cancelCode = code == CodeCan || code == CodeA || code == CodeSmallA;
    if (!cancelCode) {
        if (code != CodeNone)
            m_cancelPending = false;
        return false;
    }
    if (m_cancelPending) {
        m_cancelPending = false;
        return true;
    }
    m_cancelPending = true;
    return false;
}

void Ymodem::resetCounters()
{
    m_timeCount = 0;
    m_errorCount = 0;
}

void Ymodem::reset()
{
    resetCounters();
    m_blockNumber = 0;
    m_receiveState = 0;
    m_receiveCount = 0;
    m_stage = StageNone;
    m_cancelPending = false;
}

void Ymodem::writeFrame()
{
    if (m_transmitLength > 0)
        write(m_transmitFrame, m_transmitLength);
}

void Ymodem::writeCancel()
{
    const std::uint8_t cancel[kCancelBytes] = {CodeCan, CodeCan, CodeCan, CodeCan, CodeCan};
    write(cancel, kCancelBytes);
}

void Ymodem::abort()
{
    reset();
    writeCancel();
}

void Ymodem::giveUp(int status)
{
    reset();
    writeCancel();
    int length = 0;
    callback(status, m_transmitFrame + 3, length);
}

void Ymodem::cancelledByReceiver()
{
    reset();
    int length = 0;
    callback(StatusAbort, m_transmitFrame + 3, length);
}

// One poll without a usable answer; true when the stage has waited too long.  Otherwise
// the frame goes again at the end of each resend period.
bool Ymodem::timerExpired()
{
    ++m_timeCount;
    const int period = m_timeDivide + 1;
    if (m_timeCount / period > m_timeMax)
        return true;
    if (m_timeCount % period == 0)
        writeFrame();
    return false;
}

bool Ymodem::errorLimitReached()
{
    ++m_errorCount;
    if (m_errorCount > m_errorMax)
        return true;
    writeFrame();
    return false;
}

void Ymodem::buildFrame(std::uint8_t block, int dataLength)
{
    m_transmitFrame[0] = dataLength <= kShortBlock ? CodeSoh : CodeStx;
    m_transmitFrame[1] = block;
    m_transmitFrame[2] = static_cast<std::uint8_t>(255 - block);
    const std::uint16_t crc = crc16(m_transmitFrame + 3, static_cast<std::size_t>(dataLength));
    m_transmitFrame[3 + dataLength] = static_cast<std::uint8_t>(crc >> 8);
    m_transmitFrame[4 + dataLength] = static_cast<std::uint8_t>(crc & 0xFF);
    m_transmitLength = dataLength + 5;
}

void Ymodem::step()
{
    if (m_stage == StageNone) {
        reset();
        // Nothing to send again until block 0 exists: the last transfer's frame is stale.
        m_transmitLength = 0;
        m_stage = StageEstablishing;
        return;
    }
    std::uint8_t code = CodeNone;
    if (m_stage == StageEstablishing && m_receiverWaiting)
        code = CodeC;
    else
        code = receive();
    m_receiverWaiting = false;
    if (isCancelled(code)) {
        cancelledByReceiver();
        return;
    }
    switch (m_stage) {
    case StageEstablishing:
        stepEstablishing(code);
        break;
    case StageEstablished:
        stepEstablished(code);
        break;
    case StageTransmitting:
        stepTransmitting(code);
        break;
    case StageFinishing:
        stepFinishing(code);
        break;
    case StageFinished:
        stepFinished(code);
        break;
    default:
        reset();
        break;
    }
}

void Ymodem::stepEstablishing(std::uint8_t code)
{
    if (code != CodeC) {
        if (timerExpired())
            giveUp(StatusTimeout);
        return;
    }
    std::memset(m_transmitFrame + 3, 0, kShortBlock);
    int length = kShortBlock;
    if (callback(StatusEstablish, m_transmitFrame + 3, length) != CodeAck) {
        reset();
        writeCancel();
        return;
    }
    resetCounters();
    m_blockNumber = 0;
    m_stage = StageEstablished;
    buildFrame(0, kShortBlock);
    writeFrame();
}

Ymodem::Code Ymodem::requestData(int &length)
{
    std::memset(m_transmitFrame + 3, 0, static_cast<std::size_t>(m_longBlock));
    length = m_longBlock;
    const Code answer = callback(StatusTransmit, m_transmitFrame + 3, length);
    length = std::clamp(length, 1, m_longBlock);
    return answer;
}

void Ymodem::prepareEot()
{
    m_transmitFrame[0] = CodeEot;
    m_transmitLength = 1;
}

// A NAK asks for the frame again; silence runs the timer.  Either may end in status 5.
void Ymodem::nakOrSilence(std::uint8_t code)
{
    if (code == CodeNak ? errorLimitReached() : timerExpired())
        giveUp(StatusError);
}

void Ymodem::stepEstablished(std::uint8_t code)
{
    if (code == CodeAck) {
        int length = 0;
        const Code answer = requestData(length);
        if (answer == CodeEot) {
            resetCounters();
            m_blockNumber = 2;
            prepareEot();
            writeFrame();
        } else if (answer == CodeAck) {
            resetCounters();
            m_blockNumber = 1;
            buildFrame(1, length);
        } else {
            reset();
            writeCancel();
        }
        return;
    }
    if (code == CodeC) {
        if (++m_errorCount > m_errorMax) {
            giveUp(StatusError);
            return;
        }
        // The receiver asks for the next header: block 0 again while it is unacknowledged,
        // otherwise the prepared block 1 or the EOT of an empty file.
        m_timeCount = 0;
        m_errorCount = 0;
        m_receiveState = 0;
        m_stage = StageEstablished + m_blockNumber;
        writeFrame();
        return;
    }
    nakOrSilence(code);
}

void Ymodem::stepTransmitting(std::uint8_t code)
{
    if (code != CodeAck) {
        nakOrSilence(code);
        return;
    }
    int length = 0;
    const Code answer = requestData(length);
    if (answer == CodeAck) {
        resetCounters();
        ++m_blockNumber;
        buildFrame(m_blockNumber, length);
        writeFrame();
    } else if (answer == CodeEot) {
        resetCounters();
        m_stage = StageFinishing;
        prepareEot();
        writeFrame();
    } else {
        reset();
        writeCancel();
    }
}

void Ymodem::stepFinishing(std::uint8_t code)
{
    if (code == CodeNak) {
        resetCounters();
        writeFrame();
        return;
    }
    if (code == CodeC) {
        std::memset(m_transmitFrame + 3, 0, kShortBlock);
        resetCounters();
        m_stage = StageFinished;
        buildFrame(0, kShortBlock);
        writeFrame();
        return;
    }
    if (timerExpired())
        giveUp(StatusError);
}

void Ymodem::stepFinished(std::uint8_t code)
{
    int length = 0;
    if (code == CodeAck) {
        reset();
        callback(StatusFinish, m_transmitFrame + 3, length);
        return;
    }
    if (code == CodeNak || code == CodeC) {
        if (errorLimitReached())
            giveUp(StatusError);
        return;
    }
    // The receiver confirmed the file by asking for the next header after the EOT; only
    // the acknowledgement of the closing empty block is missing.  The batch is complete,
    // and the block is not sent again to a receiver that has already gone.
    if (++m_timeCount > m_finishPatience) {
        reset();
        callback(StatusFinish, m_transmitFrame + 3, length);
    }
}
