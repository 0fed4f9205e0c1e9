#include "os/Terminal.h"

#include "os/posix/PendingFile.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace nimbra::os {
namespace {

std::atomic<int> interrupts{0};  // lock-free, so safe to touch in a signal handler
std::atomic<bool>* abortFlag = nullptr;

extern "C" void onInterrupt(int signal)
{
    if (interrupts.fetch_add(1) + 1 >= 2) {
        posix::removePendingFile();
        ::_exit(128 + signal);
    }
    if (abortFlag != nullptr)
        abortFlag->store(true);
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

void installInterruptHandler(std::atomic<bool>& abort)
{
    abortFlag = &abort;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal gives up when interrupted.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int interruptCount() { return interrupts.load(); }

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
