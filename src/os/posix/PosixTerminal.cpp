#include "os/Terminal.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace nimbra::os {
namespace {

std::atomic<int> interrupts{0};  // lock-free, so safe to touch in a signal handler

extern "C" void onInterrupt(int signal)
{
    if (interrupts.fetch_add(1) + 1 >= 2)
        ::_exit(128 + signal);
}

}  // namespace

bool isTerminal(Stream stream)
{
    int fd = stream == Stream::Input ? STDIN_FILENO : stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    return ::isatty(fd) == 1;
}

void installInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal gives up when interrupted.
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int interruptCount() { return interrupts.load(); }

}  // namespace nimbra::os
