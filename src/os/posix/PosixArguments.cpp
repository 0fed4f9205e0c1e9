/*
 * Returns the arguments after argv[0]; an argc of 0 gives an empty list.
 */
#include "os/Arguments.h"

namespace nimbra::os {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace nimbra::os
