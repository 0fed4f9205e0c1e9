#include "os/Terminal.h"

#include "os/posix/PendingFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace nimbra::os {
namespace {

std::atomic<int> interrupts{0};  // lock-free, so safe to touch in a signal handler

// The bell of the terminal's wait: a byte in the pipe is a wake. Writing to a pipe is
// safe in a signal handler, and the pipe keeps a wake that came before the wait began.
struct WakePipe {
    WakePipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    int readEnd = -1;
    int writeEnd = -1;
};

const WakePipe& wakePipe()
{
    static const WakePipe pipe;
    return pipe;
}

void ring(int writeEnd)
{
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &wake, 1);  // a full pipe rings already
}

// Set before the handler is installed, so that the handler never makes the pipe.
int interruptBell = -1;

extern "C" void onInterrupt(int signal)
{
    if (interrupts.fetch_add(1) + 1 >= 2) {
        posix::removePendingFiles();
        ::_exit(128 + signal);
    }
    const int savedErrno = errno;
    ring(interruptBell);
    errno = savedErrno;
}

}  // namespace

namespace {

int descriptorOf(Stream stream)
{
    return stream == Stream::Input ? STDIN_FILENO : stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool isTerminal(Stream stream) { return ::isatty(descriptorOf(stream)) == 1; }

// A terminal here takes the UTF-8 bytes as they are.
void prepareStandardStreams() {}

int terminalWidth(Stream stream)
{
    struct winsize size {};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void installInterruptHandler()
{
    interruptBell = wakePipe().writeEnd;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal gives up when interrupted.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int interruptCount() { return interrupts.load(); }

void waitForWake()
{
    const WakePipe& pipe = wakePipe();
    if (pipe.readEnd < 0) {
        // No pipe to be had: the caller looks again a little later.
        ::poll(nullptr, 0, 10);
        return;
    }
    struct pollfd bell {
        pipe.readEnd, POLLIN, 0
    };
    ::poll(&bell, 1, -1);  // an interrupt ends it too (EINTR), which the caller wants to see
    char wakes[64];
    while (::read(pipe.readEnd, wakes, sizeof wakes) > 0) {}
}

void wakeTerminal()
{
    if (const int writeEnd = wakePipe().writeEnd; writeEnd >= 0)
        ring(writeEnd);
}

bool readInputLine(std::string& line)
{
    line.clear();
    for (;;) {
        char c = 0;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            return false;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

}  // namespace nimbra::os
