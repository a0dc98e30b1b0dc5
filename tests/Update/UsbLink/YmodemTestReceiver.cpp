// A YMODEM receiver for the board's long blocks (up to 131072 data bytes), started by the
// emulated board console in place of rb.  It checks every frame's block number and CRC,
// writes the files it receives, and records what it saw in "receiver.log" of its folder.
// Options make it misbehave on purpose:
//   --nak-block N      answer the first copy of data block N with NAK
//   --cancel-after N   cancel (CAN CAN) after acknowledging data block N
//   --silent-after N   stop answering after acknowledging data block N
//   --never-start      never ask for block 0
//   --drop-final-ack   leave the closing empty block 0 unacknowledged
//   --slow-ms M        pause M ms before acknowledging each data block
//   --start-delay-ms M wait M ms before asking for block 0, as a slow board does
//   --cancel-once      answer block 0 with a single CAN, then fall silent
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

FILE *g_report = nullptr;
int g_nakBlock = -1, g_cancelAfter = -1, g_silentAfter = -1, g_slowMs = 0, g_startDelayMs = 0;
bool g_neverStart = false, g_dropFinalAck = false, g_cancelOnce = false;
termios g_saved{};

void report(const std::string &line)
{
    std::fprintf(g_report, "%s\n", line.c_str());
    std::fflush(g_report);
}

void send(std::uint8_t byte)
{
    while (::write(STDOUT_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

// One byte within timeoutMs, or -1.
int readByte(int timeoutMs)
{
    pollfd wait{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        std::uint8_t byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// The rest of a frame.  A sender on a loaded machine may pause for seconds inside a long
// frame; only a line silent for kFrameGapMs ends the frame as short.
constexpr int kFrameGapMs = 10000;

bool readBytes(std::uint8_t *into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        pollfd wait{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&wait, 1, kFrameGapMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(STDIN_FILENO, into + done, count - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// CRC-16/XMODEM eight bytes at a time: row k of the table holds the CRC of a byte followed
// by k zero bytes.  A byte at a time, the check of a long frame took the emulated board
// more time than the host's pause between two frames, on the host's own processors.
std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    static const auto table = [] {
        std::vector<std::array<std::uint16_t, 256>> rows(8);
        for (int value = 0; value < 256; ++value) {
            std::uint16_t crc = static_cast<std::uint16_t>(value << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<std::uint16_t>(crc << 1);
            rows[0][std::size_t(value)] = crc;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t value = 0; value < 256; ++value) {
                const std::uint16_t before = rows[k - 1][value];
                rows[k][value] = static_cast<std::uint16_t>((before << 8) ^ rows[0][before >> 8]);
            }
        return rows;
    }();
    std::uint16_t crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t *d = data + i;
        crc = static_cast<std::uint16_t>(table[7][(crc >> 8) ^ d[0]] ^ table[6][(crc & 0xFF) ^ d[1]]
                                         ^ table[5][d[2]] ^ table[4][d[3]] ^ table[3][d[4]]
                                         ^ table[2][d[5]] ^ table[1][d[6]] ^ table[0][d[7]]);
    }
    for (; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[0][((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

[[noreturn]] void finish(int code)
{
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
    std::fclose(g_report);
    std::exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        auto value = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (key == "--nak-block")
            g_nakBlock = value();
        else if (key == "--cancel-after")
            g_cancelAfter = value();
        else if (key == "--silent-after")
            g_silentAfter = value();
        else if (key == "--slow-ms")
            g_slowMs = value();
        else if (key == "--start-delay-ms")
            g_startDelayMs = value();
        else if (key == "--cancel-once")
            g_cancelOnce = true;
        else if (key == "--never-start")
            g_neverStart = true;
        else if (key == "--drop-final-ack")
            g_dropFinalAck = true;
    }
    g_report = std::fopen("receiver.log", "w");
    if (!g_report)
        return 3;
    tcgetattr(STDIN_FILENO, &g_saved);
    termios raw = g_saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // A test with short sender limits starts the sender only once this file is there.
    if (FILE *ready = std::fopen("receiver.ready", "w"))
        std::fclose(ready);

    if (g_neverStart) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        finish(0);
    }

    if (g_startDelayMs > 0) {
        report("waiting " + std::to_string(g_startDelayMs) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(g_startDelayMs));
    }

    std::vector<std::uint8_t> frame(0x20000 + 4);
    for (;;) {
        // Ask for the next header until a frame begins.
        FILE *out = nullptr;
        std::uint64_t size = 0, written = 0;
        int expected = 0;
        int eots = 0;
        bool nakSent = false;
        bool haveHeader = false;
        int asks = 0;
        send('C');
        for (;;) {
            // Asks again after three silent seconds, as receivers do: a sender's console
            // read that waits for one second of silence is never kept busy by the asking.
            int code = readByte(3000);
            if (code < 0) {
                if (!haveHeader || eots > 0) {
                    if (++asks > 10) {
                        report("gave up waiting");
                        finish(1);
                    }
                    send(haveHeader ? NAK : 'C');
                } else {
                    send(NAK);
                }
                continue;
            }
            if (code == CAN) {
                if (readByte(1000) == CAN) {
                    report("cancelled by sender");
                    finish(2);
                }
                continue;
            }
            if (code == EOT) {
                if (eots++ == 0) {
                    report("eot");
                    send(NAK);
                } else {
                    report("eot");
                    if (out)
                        std::fclose(out);
                    out = nullptr;
                    send(ACK);
                    break;
                }
                continue;
            }
            if (code != SOH && code != STX)
                continue;
            const std::size_t length = code == SOH ? 128 : 0x20000;
            if (!readBytes(frame.data(), length + 4)) {
                report("short frame");
                send(NAK);
                continue;
            }
            const int number = frame[0];
            const std::uint8_t *data = frame.data() + 2;
            const std::uint16_t crc = static_cast<std::uint16_t>(frame[length + 2] << 8
                                                                 | frame[length + 3]);
            if (frame[0] + frame[1] != 255 || crc16(data, length) != crc) {
                report("bad frame " + std::to_string(number));
                send(NAK);
                continue;
            }
            if (!haveHeader && g_cancelOnce) {
                report("one cancel");
                send(CAN);
                std::this_thread::sleep_for(std::chrono::seconds(60));
                finish(1);
            }
            if (!haveHeader) {
                if (number != 0) {
                    report("no header");
                    send(CAN);
                    send(CAN);
                    finish(1);
                }
                const std::string name(reinterpret_cast<const char *>(data));
                if (name.empty()) {
                    report("end of batch");
                    if (!g_dropFinalAck)
                        send(ACK);
                    tcdrain(STDOUT_FILENO);
                    finish(0);
                }
                size = std::strtoull(reinterpret_cast<const char *>(data) + name.size() + 1,
                                     nullptr, 10);
                if (name.find('/') != std::string::npos
                    || !(out = std::fopen(name.c_str(), "wb"))) {
                    report("refused name " + name);
                    send(CAN);
                    send(CAN);
                    finish(1);
                }
                report("header " + name + " " + std::to_string(size));
                haveHeader = true;
                expected = 1;
                send(ACK);
                send('C');
                continue;
            }
            if (number == ((expected + 255) & 0xFF)) {
                report("duplicate " + std::to_string(number));
                send(ACK);
                continue;
            }
            if (number != (expected & 0xFF)) {
                report("sequence error " + std::to_string(number));
                send(CAN);
                send(CAN);
                finish(1);
            }
            if (expected == g_nakBlock && !nakSent) {
                nakSent = true;
                report("nak " + std::to_string(number));
                send(NAK);
                continue;
            }
            const std::uint64_t keep = std::min<std::uint64_t>(length, size - written);
            std::fwrite(data, 1, keep, out);
            written += keep;
            report("block " + std::to_string(number) + " " + std::to_string(length));
            if (g_slowMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(g_slowMs));
            send(ACK);
            if (expected == g_cancelAfter) {
                report("cancelling");
                for (int i = 0; i < 8; ++i)
                    send(CAN);
                finish(2);
            }
            if (expected == g_silentAfter) {
                report("silent");
                std::this_thread::sleep_for(std::chrono::seconds(30));
                finish(1);
            }
            ++expected;
        }
    }
}
