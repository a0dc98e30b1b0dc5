// The line's own round trip, started by the emulated board console in place of the YMODEM
// receiver: it takes frames of a fixed size from its standard input and answers each with one
// ACK byte, nothing else, so that the host can time what a frame and its answer cost on the
// line alone.  It first sends one 'C' (ready), and ends after the given number of frames.
//   LineProbe --frame BYTES --count FRAMES   (other words, such as the receiver's, are ignored)
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

bool sendByte(unsigned char byte)
{
    for (;;) {
        const ssize_t n = ::write(STDOUT_FILENO, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    long frame = 131077, count = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frame") == 0)
            frame = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atol(argv[++i]);
    }
    if (frame <= 0 || count <= 0)
        return 2;
    // On the terminal: raw, as a receiver sets it, so that every byte passes unchanged.
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::vector<char> buffer(static_cast<std::size_t>(frame));
    int rc = sendByte('C') ? 0 : 1;
    for (long f = 0; rc == 0 && f < count; ++f) {
        long got = 0;
        while (got < frame) {
            const ssize_t n = ::read(STDIN_FILENO, buffer.data() + got, static_cast<std::size_t>(frame - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                rc = 1;
                break;
            }
            got += n;
        }
        if (rc == 0 && !sendByte(0x06))
            rc = 1;
    }
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    return rc;
}
