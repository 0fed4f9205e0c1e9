#include "os/Terminal.h"

#include <csignal>
#include <unistd.h>

namespace nimbra::os {
namespace {

volatile std::sig_atomic_t interrupts = 0;

extern "C" void onInterrupt(int signal)
{
    if (++interrupts >= 2)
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

int interruptCount() { return interrupts; }

}  // namespace nimbra::os
