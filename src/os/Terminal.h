#pragma once

#include <string>

namespace nimbra::os {

enum class Stream { Input, Output, Error };

bool isTerminal(Stream stream);
// Makes std::cout and std::cerr show the program's UTF-8 text as the terminal needs it (a
// Windows console takes UTF-16); a pipe or a file gets the bytes as they are. Call once,
// before anything is written.
void prepareStandardStreams();
// The width of the terminal behind the stream in columns; 0 when it is not known.
int terminalWidth(Stream stream);

// Ctrl-C and SIGTERM: the first one is counted (the program then stops cleanly) and
// ends a waitForWake; the second one removes a file being written and ends the process
// at once.
void installInterruptHandler();
int interruptCount();

// The terminal's wait for work on other threads: waitForWake returns once wakeTerminal
// has been called (on any thread) or an interrupt has come since it last returned, and
// may return without either.
void waitForWake();
void wakeTerminal();

// Reads one line from standard input; false at its end or when interrupted.
bool readInputLine(std::string& line);

}  // namespace nimbra::os
