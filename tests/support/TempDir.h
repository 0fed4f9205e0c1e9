#pragma once

#include "support/FixedClock.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nimbra::test {

namespace fs = std::filesystem;

// A path as the OS layer takes it: UTF-8, with the system's separator throughout.
inline std::string nativeText(fs::path path)
{
    const std::u8string text = path.make_preferred().u8string();
    return std::string(text.begin(), text.end());
}

// A path from UTF-8 text; a char string would be read in the ANSI code page on Windows.
inline fs::path pathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Where the OS layer finds the home folder that "~" stands for.
#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";
#else
constexpr const char* kHomeVariable = "HOME";
#endif

// Sets an environment variable, or removes it for nullptr.
inline void setEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    ::_putenv_s(name, value ? value : "");
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

#ifdef _WIN32
// Wine hands the Unix TZ (a zone's name) on to Windows programs, and the C runtime that the
// tests compare with would read it as a POSIX rule; without it, the runtime asks the system.
inline const bool runtimeZoneFromSystem = [] {
    ::_putenv_s("TZ", "");
    ::_tzset();
    return true;
}();
#endif

// A fresh folder under the system's temporary folder, removed afterwards; the user
// folders point into it so that no test touches the real ones.
class TempDir {
public:
    TempDir()
    {
        std::random_device random;
        do {
            path_ = fs::temp_directory_path() / ("nimbra-test-" + std::to_string(random()));
        } while (!fs::create_directory(path_));
        setEnvironment("XDG_CONFIG_HOME", nativeText(path_ / "config").c_str());
        setEnvironment("XDG_STATE_HOME", nativeText(path_ / "state").c_str());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    // The path as the engine takes it, with a trailing separator.
    std::string folder(const std::string& relative) const { return nativeText(path_ / pathOf(relative)) + kSeparator; }

private:
    fs::path path_;
};

// Sets an environment variable (or removes it, for nullptr) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setEnvironment(name, value);
    }
    ~ScopedEnv() { setEnvironment(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Seconds since 1970 of a local date and time.
inline std::int64_t localTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

#ifdef _WIN32
// 100 ns steps from 1601 to 1970.
constexpr std::int64_t kFileTimeOf1970 = 116'444'736'000'000'000LL;

inline void setModified(const fs::path& path, std::int64_t seconds)
{
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto ticks = static_cast<std::uint64_t>(seconds * 10'000'000 + kFileTimeOf1970);
    const FILETIME time{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
    ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
}

inline std::int64_t modifiedOf(const fs::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
                                                 | data.ftLastWriteTime.dwLowDateTime);
    return (ticks - kFileTimeOf1970) / 10'000'000;
}
#else
inline void setModified(const fs::path& path, std::int64_t seconds)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::int64_t modifiedOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}
#endif

inline void writeFile(const fs::path& path, const std::string& content, std::int64_t modified = 0)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    if (modified != 0)
        setModified(path, modified);
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Entries of a folder, for "nothing else left behind" checks.
inline std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(nativeText(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace nimbra::test
