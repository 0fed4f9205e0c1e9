/*
 * Splits the process's own wide command line into narrowed arguments, ignoring the parameters and
 * leaving out the program name.
 */
#include "os/Arguments.h"

#include "os/win32/Win32Api.h"

#include <shellapi.h>

namespace nimbra::os {

std::vector<std::string> commandLineArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(win32::narrow(wide[i]));
        ::LocalFree(wide);
    }
    // Empty also when the split fails.
    return arguments;
}

}  // namespace nimbra::os
