#pragma once

namespace nimbra::os {

enum class Stream { Input, Output, Error };

bool isTerminal(Stream stream);

// Ctrl-C and SIGTERM: the first one is only counted, so that the program can stop
// cleanly; the second one ends the process at once.
void installInterruptHandler();
int interruptCount();

}  // namespace nimbra::os
