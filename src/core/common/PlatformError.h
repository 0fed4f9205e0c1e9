#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace nimbra {

// An error the platform raises (a conversion, a text file's input/output, a refused
// settings write). It ends the handler that was running and is shown in an error box.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The input/output error text for a code of the OS layer: the text of its kind
// (os::Failure), else its number.
std::string ioErrorText(const std::error_code& error);
[[noreturn]] void raiseIoError(const std::error_code& error);
// The text as the error box shows it: "." added after a final letter, digit or
// Japanese character.
std::string errorBoxText(const std::string& message);

}  // namespace nimbra
