/*
 * Converts between the core's forms and those of Win32: UTF-8 and UTF-16, plain and prefixed
 * paths, Unix and FILETIME times. Paths pass through the text conversions on their way in and out,
 * so apiPath and shownPath rest on widen and narrow. Calls whose result has no known length are
 * either asked for it first or repeated with a larger buffer. The name checks work on single path
 * components, not on whole paths.
 */
#include "os/win32/Win32Api.h"

#include <algorithm>
#include <array>

namespace nimbra::os::win32 {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// 100 ns steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000LL;

// C++ division rounds toward zero, but times before 1970 must round down: -1 / 10'000'000 is 0,
// and the correction makes it -1.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// substr stops at the end of the text, so a text shorter than start simply compares unequal.
bool startsWith(std::wstring_view text, std::wstring_view start) { return text.substr(0, start.size()) == start; }

wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

}  // namespace

std::wstring widen(std::string_view utf8)
{
    // The API treats a length of zero as an error, so empty text never reaches it.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures; the second fills a string of exactly that length.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring environment(const wchar_t* name)
{
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return {};
        // On success the length leaves out the terminating zero, so it is below the buffer size.
        // When the buffer is too small it is the size needed, zero included: a value of 300
        // characters gives 301, and the next round fits.
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

std::wstring apiPath(const std::string& path)
{
    const std::wstring wide = widen(path);
    // A path that already has the prefix is passed on untouched, since Windows does no further
    // parsing on it.
    if (wide.empty() || startsWith(wide, L"\\\\?\\"))
        return wide;
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return wide;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (startsWith(full, L"\\\\.\\"))
        return full;  // a device; a prefix would make it a file name
    // "\\server\share" becomes "\\?\UNC\server\share", its two leading backslashes giving way to
    // the prefix. Device paths also start with two backslashes, so they must be sorted out before
    // this.
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string shownPath(std::wstring_view path)
{
    // The longer prefix is tested first, because the shorter one matches these paths too and would
    // leave "UNC\server\share".
    if (startsWith(path, L"\\\\?\\UNC\\"))
        return "\\\\" + narrow(path.substr(8));
    if (startsWith(path, L"\\\\?\\"))
        return narrow(path.substr(4));
    return narrow(path);
}

bool nameNotAllowed(std::wstring_view name)
{
    if (name.empty() || name.back() == L'.' || name.back() == L' ')
        return true;
    for (wchar_t c : name) {
        if (c < 32 || std::wstring_view(L"<>:\"|?*/\\").find(c) != std::wstring_view::npos)
            return true;
    }
    // A device name stays one with any extension: "aux.txt" is AUX.
    std::wstring base(name.substr(0, name.find(L'.')));
    // Blanks before the extension do not hide a device: "aux .txt" is cut to "aux " and then to
    // "aux".
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), upper);
    static constexpr std::array<std::wstring_view, 4> kDevices{L"CON", L"PRN", L"AUX", L"NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end())
        return true;
    // COM1 to COM9 and LPT1 to LPT9, the superscript digits included.
    if (base.size() == 4 && (startsWith(base, L"COM") || startsWith(base, L"LPT"))) {
        const wchar_t digit = base[3];
        return (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
    }
    return false;
}

bool sameName(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

UnixTime toUnixTime(std::int64_t fileTime)
{
    const std::int64_t ticks = fileTime - kEpochTicks;
    const std::int64_t seconds = floorDivide(ticks, kTicksPerSecond);
    // With seconds rounded down, nanos is never negative: one tick before 1970 gives seconds -1
    // and nanos 999'999'900.
    return {seconds, static_cast<std::int32_t>((ticks - seconds * kTicksPerSecond) * 100)};
}

std::int64_t toFileTime(std::int64_t seconds, std::int32_t nanos)
{
    // What is finer than 100 ns is dropped: 250 nanoseconds become 2 ticks.
    return seconds * kTicksPerSecond + nanos / 100 + kEpochTicks;
}

}  // namespace nimbra::os::win32
