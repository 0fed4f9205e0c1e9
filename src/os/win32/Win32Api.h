#pragma once

// What the Win32 files of the OS layer share: the system headers, text at the boundary
// between the core's UTF-8 and the W functions' UTF-16, paths, file times and error codes.
// Nothing outside src/os/win32 includes this.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace nimbra::os::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The value of an environment variable; empty when it is not set.
std::wstring environment(const wchar_t* name);

// The form of a path the W functions take: full (which also makes "/" native and resolves
// "." and "..") and with the "\\?\" prefix, so that no MAX_PATH limit applies.
std::wstring apiPath(const std::string& path);
// A path of that form as the core shows it: without the prefix.
std::string shownPath(std::wstring_view path);

// A name Windows cannot hold in a folder: a device name ("CON", "aux.txt"), a name ending
// in "." or " ", or one with a character that no Windows file system takes.
bool nameNotAllowed(std::wstring_view name);
// Names compared as Windows compares them in a folder: without regard to case.
bool sameName(std::wstring_view a, std::wstring_view b);

// FILETIME (100 ns steps since 1601) and seconds with nanoseconds since 1970.
struct UnixTime {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
};
UnixTime toUnixTime(std::int64_t fileTime);
std::int64_t toFileTime(std::int64_t seconds, std::int32_t nanos = 0);
inline std::int64_t toInt64(FILETIME time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
inline FILETIME toFiletime(std::int64_t ticks)
{
    const auto bits = static_cast<std::uint64_t>(ticks);
    return {static_cast<DWORD>(bits & 0xffffffffu), static_cast<DWORD>(bits >> 32)};
}

// The calling thread's last Win32 error, as the OS layer reports failures.
inline std::error_code lastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// An open handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

}  // namespace nimbra::os::win32
