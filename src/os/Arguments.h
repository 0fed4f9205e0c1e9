#pragma once

#include <string>
#include <vector>

namespace nimbra::os {

// The program's arguments after its name, as UTF-8. Windows hands main() the arguments in
// the ANSI code page, so there they are taken from the UTF-16 command line instead.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace nimbra::os
