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

// CRC-16/XMODEM tables: entry[0][b] is the CRC of the byte b, entry[k][b] that of b followed
// by k zero bytes, so that eight bytes cost eight look-ups and no loop over bits.
struct CrcTables
{
    std::uint16_t entry[8][256];
    constexpr CrcTables()
        : entry()
    {
        for (int value = 0; value < 256; ++value) {
            std::uint16_t crc = static_cast<std::uint16_t>(value << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<std::uint16_t>(crc << 1);
            entry[0][value] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (int value = 0; value < 256; ++value) {
                const std::uint16_t previous = entry[k - 1][value];
                entry[k][value] = static_cast<std::uint16_t>((previous << 8) ^ entry[0][previous >> 8]);
            }
    }
};

constexpr CrcTables kCrc;

} // namespace

std::uint16_t Ymodem::crc16(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t *d = data + i;
        crc = kCrc.entry[7][((crc >> 8) ^ d[0]) & 0xFF] ^ kCrc.entry[6][(crc ^ d[1]) & 0xFF]
              ^ kCrc.entry[5][d[2]] ^ kCrc.entry[4][d[3]] ^ kCrc.entry[3][d[4]]
              ^ kCrc.entry[2][d[5]] ^ kCrc.entry[1][d[6]] ^ kCrc.entry[0][d[7]];
    }
    for (; i < length; ++i)
        crc = ((crc << 8) ^ kCrc.entry[0][((crc >> 8) ^ data[i]) & 0xFF]) & 0xFFFF;
    return static_cast<std::uint16_t>(crc);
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

// A receiver cancels with a run of cancel codes (CAN, or "A"/"a"); one such byte followed by
// more text is console text, such as the "a" of a receiver's "waiting to receive." banner.
// One cancel code followed by a whole resend period of silence, or by kLoneCancelSilence
// of it, is a cancel too: that receiver has gone, and the upload ends as cancelled instead
// of waiting out its limits.
bool Ymodem::isCancelled(std::uint8_t code)
{
    const bool cancelCode = code == CodeCan || code == CodeA || code == CodeSmallA;
    if (!cancelCode) {
        if (code != CodeNone) {
            m_cancelPending = false;
            m_cancelSilence = 0;
        } else if (m_cancelPending
                   && (++m_cancelSilence > m_timeDivide
                       || std::chrono::steady_clock::now() - m_cancelSeen >= kLoneCancelSilence)) {
            m_cancelPending = false;
            m_cancelSilence = 0;
            return true;
        }
        return false;
    }
    if (m_cancelPending) {
        m_cancelPending = false;
        m_cancelSilence = 0;
        return true;
    }
    m_cancelPending = true;
    m_cancelSilence = 0;
    m_cancelSeen = std::chrono::steady_clock::now();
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
    m_cancelSilence = 0;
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
    // The receiver confirmed the file by asking for the next header after the EOT: it had
    // closed the file.  Only the acknowledgement of the closing empty block is missing, which
    // a receiver on a terminal often loses as it leaves (it flushes the line's queues on its
    // way out).  Console text in its place (the shell's prompt after the receiver's end) says
    // that the receiver has gone, at once; silence says so after the patience.  Either way the
    // batch is complete, and the block is not sent again to a receiver that has gone.
    const bool frame = code == CodeSoh || code == CodeStx;
    const bool cancelCode = code == CodeCan || code == CodeA || code == CodeSmallA;
    const bool consoleText = code != CodeNone && !frame && !cancelCode;
    if (consoleText || ++m_timeCount > m_finishPatience) {
        reset();
        callback(StatusFinish, m_transmitFrame + 3, length);
    }
}
