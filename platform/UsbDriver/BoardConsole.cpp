// The emulated board's serial console: runs on the slave side of the pseudo-terminal
// behind an emulated USB device, the way the board's shell runs on its USB console.
//
//   UsbBoardConsole --root DIR [--script FILE] [--receiver PATH] [--receiver-timeout TENTHS]
//                   [--receiver-options WORDS] [--login USER] [--receiver-socket FD]
//
// DIR becomes the board's root folder: the console copies busybox and the receiver with
// their libraries into it and confines itself there (chroot, in a user namespace when not
// run as root), so that nothing the host sends can reach files outside it.  Each line read
// is answered from the script (lines "command<TAB>answer", \n \r \t \\ escapes), or is
// "cd", or starts the YMODEM receiver for "lrz ...", or runs as "busybox sh -c line".
// With --receiver-socket the receiver reads and writes a socket pair instead of the terminal:
// the console hands the other end over FD (a socket of the emulated device) before it
// starts the receiver, and takes back what the host sent to it after it ended.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options
{
    std::string root;
    std::string script;
    std::string receiver = "/usr/bin/rb";
    int receiverTimeout = 0;
    std::string receiverOptions;
    std::string login;
    int receiverSocket = -1;
};

std::string unescape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

std::map<std::string, std::string> readScript(const std::string &path)
{
    std::map<std::string, std::string> answers;
    if (path.empty())
        return answers;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            answers[line.substr(0, tab)] = unescape(line.substr(tab + 1));
    }
    return answers;
}

// Shared libraries a program needs, as ldd lists them.
std::vector<std::string> libraries(const std::string &program)
{
    std::vector<std::string> found;
    const std::string command = "ldd '" + program + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return found;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        auto start = text.find("=> /");
        start = start == std::string::npos ? text.find('/') : start + 3;
        if (start == std::string::npos)
            continue;
        const auto end = text.find(' ', start);
        found.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    }
    pclose(pipe);
    return found;
}

bool copyInto(const std::string &root, const std::string &file, const std::string &target)
{
    std::error_code error;
    const fs::path destination = fs::path(root) / fs::path(target).relative_path();
    fs::create_directories(destination.parent_path(), error);
    fs::copy_file(file, destination, fs::copy_options::skip_existing, error);
    return !error;
}

bool prepareRoot(const Options &options)
{
    const std::string receiverInside = "/bin/" + fs::path(options.receiver).filename().string();
    bool ok = copyInto(options.root, "/usr/bin/busybox", "/bin/busybox")
              && copyInto(options.root, options.receiver, receiverInside);
    for (const auto &program : {std::string("/usr/bin/busybox"), options.receiver})
        for (const auto &library : libraries(program))
            ok = copyInto(options.root, library, library) && ok;
    std::error_code error;
    fs::create_directories(fs::path(options.root) / "tmp", error);
    return ok;
}

void writeFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return;
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

bool enterRoot(const std::string &root)
{
    if (geteuid() != 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER) != 0)
            return false;
        writeFile("/proc/self/setgroups", "deny");
        writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return chroot(root.c_str()) == 0 && chdir("/") == 0;
}

void say(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stop = 0;
// A ^C as the interrupt reached the console itself since it last took it as a line end.
volatile sig_atomic_t g_interrupted = 0;
// A console slow to hand the terminal to a job it started (a loaded board), for the tests:
// PENDARA_CONSOLE_HANDOVER_DELAY_MS, read at the start.
int g_handOverDelayMs = 0;
// A console that stops once, at one place of running the first job after its prompt, until
// a ^C lands there, for the tests: PENDARA_CONSOLE_PAUSE_AT names the place, read at the first
// prompt ("line": a line is read, nothing of its job set up; "job": the ^C interrupts, the
// job not made yet; "exec": the job is in front, its program not started; "end": the job has
// ended, the console is in front).
std::string g_pauseAt;

constexpr char kCtrlC = 0x03;

// True once, when the console is to pause at this place.
bool pauseDue(const char *place)
{
    if (g_pauseAt != place)
        return false;
    g_pauseAt.clear();
    return true;
}

// Says "paused at PLACE" and waits until the ^C has landed: as a line end on the terminal,
// as a signal the console catches, or one that ends the job.
void waitForCtrlC(const char *place)
{
    say(std::string("paused at ") + place + "\n");
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, 30000);
}

void pauseAt(const char *place)
{
    if (pauseDue(place))
        waitForCtrlC(place);
}

// Ends the console together with what runs on it, reaping it here so that nothing is left
// behind for the system to collect.
void onTerminate(int)
{
    g_stop = 1;
    if (g_child > 0)
        killpg(g_child, SIGKILL);
}

// ^C as the interrupt while the console itself holds the terminal: noted, so that a job not
// made yet is not started, and passed to a job that has not got the terminal yet, which ends
// as it would have, had it been in front.
void onInterrupt(int)
{
    g_interrupted = 1;
    if (g_child > 0)
        killpg(g_child, SIGINT);
}

sigset_t interruptOnly()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

// How the terminal takes a ^C.  While the console reads its lines, the ^C is a character that
// ends a line, so that it keeps its place among them: what the console has read came before
// it, and the console finds it where it landed.  A signal could not tell that: one raised
// just before a line came may reach the console only once it has read that line.  While a job
// is being started and runs, the ^C is the interrupt, sent to whoever is in front.
enum class CtrlC { EndsTheLine, Interrupts };

void takeCtrlC(CtrlC as)
{
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    mode.c_cc[VINTR] = as == CtrlC::Interrupts ? kCtrlC : _POSIX_VDISABLE;
    mode.c_cc[VEOL] = as == CtrlC::Interrupts ? _POSIX_VDISABLE : kCtrlC;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    if (as == CtrlC::EndsTheLine)
        g_interrupted = 0;
}

// Adds text read from the terminal to the console's input.  A ^C in it drops what was typed
// before it, as the interrupt drops what it finds typed; true when there was one.
bool addInput(std::string &input, const std::string &text)
{
    const auto interrupt = text.rfind(kCtrlC);
    if (interrupt == std::string::npos) {
        input += text;
        return false;
    }
    input = text.substr(interrupt + 1);
    return true;
}

// The lines that came on the terminal while the ^C still ended lines, taken into the
// console's input (a line still being typed stays where it is, for whoever reads next); true
// when a ^C is among them.  The console is in front and reads without waiting.
bool interruptCame(std::string &input)
{
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    std::string came;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        came.append(chunk, static_cast<std::size_t>(n));
    }
    fcntl(STDIN_FILENO, F_SETFL, flags);
    return addInput(input, came);
}

// The wait status of a job that the interrupt ended.
constexpr int kInterrupted = SIGINT;

// Runs a program as the console's foreground job, the ^C already the interrupt.
//
// SIGINT stays blocked from the fork until the job is known (g_child), so that one that
// lands meanwhile is passed on, not lost; one that landed before ends the job before it
// starts.  The job takes the terminal itself before its program starts, as well as the
// console doing so: whichever runs first, the job is in front before it can print a word.
int runInFront(const std::vector<std::string> &arguments, int line)
{
    pauseAt("job");
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const sigset_t interrupt = interruptOnly();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &interrupt, &previous);
    if (g_interrupted) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return kInterrupted;
    }
    const bool pauseBeforeProgram = pauseDue("exec");
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        // SIGTTOU is still ignored here: a job in the background may take the terminal.
        tcsetpgrp(STDIN_FILENO, getpid());
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTTOU, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (pauseBeforeProgram)
            waitForCtrlC("exec");
        if (line >= 0) {
            dup2(line, STDIN_FILENO);
            dup2(line, STDOUT_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return -1;
    }
    if (g_handOverDelayMs > 0)
        usleep(static_cast<useconds_t>(g_handOverDelayMs) * 1000);
    setpgid(child, child);
    g_child = child;
    tcsetpgrp(STDIN_FILENO, child);
    if (g_stop)
        killpg(child, SIGKILL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    tcsetpgrp(STDIN_FILENO, getpgrp());
    pauseAt("end");
    return status;
}

// Runs a program as the console's foreground job, so that ^C on the line reaches it, as a
// job-control shell runs a command list: wherever the interrupt lands (the console still
// reading the line or starting the job, the shell between two commands, a command in front)
// the job ends.  A line other than -1 becomes the job's standard input and output; lines
// that came on the terminal meanwhile may join the console's input.
int run(const std::vector<std::string> &arguments, std::string &input, int line = -1)
{
    pauseAt("line");
    takeCtrlC(CtrlC::Interrupts);
    const int status = interruptCame(input) ? kInterrupted : runInFront(arguments, line);
    takeCtrlC(CtrlC::EndsTheLine);
    return status;
}

// Words of a command line, with single and double quotes and backslashes as the shell
// reads them.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> all;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                all.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        all.push_back(word);
    return all;
}

// A socket pair for a receiver: one end goes to the emulated device over the handing-over
// socket, the other is returned.  -1 when either fails: the receiver then uses the terminal.
int openReceiverLine(int handOver)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // Room for several whole long frames, so that a frame goes in one transfer.
    const int room = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    char byte = 'L';
    iovec part{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pair[0], sizeof(int));
    ssize_t sent = -1;
    do
        sent = sendmsg(handOver, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    ::close(pair[0]);
    if (sent != 1) {
        ::close(pair[1]);
        return -1;
    }
    return pair[1];
}

// After the receiver: the host's later writes go to the terminal, and what it sent to the
// socket that the receiver did not read reaches the shell, as on the board's terminal, up
// to what the terminal's input buffer holds (4 KiB), with the terminal's CR to NL and echo.
void closeReceiverLine(int line, std::string &pending)
{
    shutdown(line, SHUT_RD);
    constexpr std::size_t kTerminalInput = 4096;
    std::string late;
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(line, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        late.append(chunk, std::min(static_cast<std::size_t>(n), kTerminalInput - late.size()));
    }
    ::close(line);
    std::string echo;
    for (char &c : late) {
        if (c == '\r')
            c = '\n';
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\n' && c != '\t')
            echo += {'^', static_cast<char>(byte + 0x40)};
        else
            echo += c;
    }
    say(echo);
    pending += late;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--root")
            options.root = value;
        else if (key == "--script")
            options.script = value;
        else if (key == "--receiver")
            options.receiver = value;
        else if (key == "--receiver-timeout")
            options.receiverTimeout = std::atoi(value.c_str());
        else if (key == "--receiver-options")
            options.receiverOptions = value;
        else if (key == "--login")
            options.login = value;
        else if (key == "--receiver-socket")
            options.receiverSocket = std::atoi(value.c_str());
    }
    if (options.root.empty()) {
        std::cerr << "usage: UsbBoardConsole --root DIR [--script FILE] [--receiver PATH]\n";
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (const char *delay = std::getenv("PENDARA_CONSOLE_HANDOVER_DELAY_MS"))
        g_handOverDelayMs = std::atoi(delay);
    if (options.receiverSocket >= 0)
        fcntl(options.receiverSocket, F_SETFD, FD_CLOEXEC);
    struct sigaction interrupt{};
    interrupt.sa_handler = onInterrupt;
    interrupt.sa_flags = SA_RESTART;
    sigaction(SIGINT, &interrupt, nullptr);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    struct sigaction terminate{};
    terminate.sa_handler = onTerminate;
    sigaction(SIGTERM, &terminate, nullptr);

    const auto answers = readScript(options.script);
    const std::string receiver = "/bin/" + fs::path(options.receiver).filename().string();
    if (!prepareRoot(options) || !enterRoot(options.root)) {
        say("console: cannot prepare the board root\n");
        return 1;
    }
    setenv("PATH", "/bin", 1);
    setenv("HOME", "/", 1);
    std::string pending;
    if (!fs::exists("/bin/ls"))
        run({"/bin/busybox", "--install", "-s", "/bin"}, pending);

    // A serial console: canonical input with echo, CR read as newline, ^C as interrupt
    // while a job runs (and as a line end while the console reads, see takeCtrlC).
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_iflag |= ICRNL;
        mode.c_oflag |= OPOST | ONLCR;
        mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOCTL | ISIG;
        cfsetispeed(&mode, B115200);
        cfsetospeed(&mode, B115200);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    takeCtrlC(CtrlC::EndsTheLine);
    if (const char *place = std::getenv("PENDARA_CONSOLE_PAUSE_AT"))
        g_pauseAt = place;

    // The login: a getty answers every line with its prompt until a user name comes.
    enum class Login { User, Password, Done } login = options.login.empty() ? Login::Done : Login::User;
    say(login == Login::Done ? "# " : "login: ");
    while (!g_stop) {
        // Lines the console took in while it started a job (its first one too, before this
        // prompt) are answered before it reads again.
        if (pending.find('\n') == std::string::npos) {
            char chunk[512];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 0;
            addInput(pending, std::string(chunk, static_cast<std::size_t>(n)));
        }
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            // A NUL on the line is no character of a command.
            line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
            if (login == Login::User) {
                if (line == options.login) {
                    login = Login::Password;
                    say("Password: ");
                } else {
                    say("login: ");
                }
                continue;
            }
            if (login == Login::Password) {
                login = Login::Done;
                say("# ");
                continue;
            }
            const auto parts = words(line);
            const auto scripted = answers.find(line);
            if (parts.empty()) {
            } else if (scripted != answers.end()) {
                say(scripted->second);
            } else if (parts[0] == "cd") {
                const std::string target = parts.size() > 1 ? parts[1] : "/";
                if (chdir(target.c_str()) != 0)
                    say("sh: cd: can't cd to " + target + ": " + std::strerror(errno) + "\n");
            } else if (parts[0] == "lrz") {
                std::vector<std::string> command{receiver};
                if (options.receiverTimeout > 0) {
                    command.push_back("-t");
                    command.push_back(std::to_string(options.receiverTimeout));
                }
                command.insert(command.end(), parts.begin() + 1, parts.end());
                const auto extra = words(options.receiverOptions);
                command.insert(command.end(), extra.begin(), extra.end());
                const int line = options.receiverSocket >= 0 ? openReceiverLine(options.receiverSocket) : -1;
                run(command, pending, line);
                if (line >= 0)
                    closeReceiverLine(line, pending);
            } else {
                run({"/bin/busybox", "sh", "-c", line}, pending);
            }
            if (g_stop)
                return 0;
            say("# ");
        }
    }
    return 0;
}
