#include "os/Terminal.h"

#include "os/win32/Win32Api.h"

#include <atomic>
#include <iostream>
#include <streambuf>

namespace nimbra::os {
namespace {

// As a shell reports a program that SIGINT ended.
constexpr UINT kInterruptedStatus = 130;

std::atomic<int> interrupts{0};
HANDLE mainThread = nullptr;  // where a question may wait for a line

// The bell of the terminal's wait; it keeps a wake that came before the wait began.
HANDLE wakeEvent()
{
    static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

// Runs on a thread of its own, the system's. The first interrupt asks the run to stop,
// wakes a wait and gives up a question waiting for its line; the second ends the process
// at once. Its staged files were
// opened to be deleted on closing, so ending it leaves none of them behind.
BOOL WINAPI onControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT
        && type != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    if (interrupts.fetch_add(1) + 1 >= 2 || type != CTRL_C_EVENT)
        ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
    ::SetEvent(wakeEvent());
    if (mainThread != nullptr)
        ::CancelSynchronousIo(mainThread);
    return TRUE;
}

HANDLE handleOf(Stream stream)
{
    return ::GetStdHandle(stream == Stream::Input        ? STD_INPUT_HANDLE
                              : stream == Stream::Output ? STD_OUTPUT_HANDLE
                                                         : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR
        && ::GetConsoleMode(handle, &mode);
}

// UTF-8 from the core: UTF-16 through WriteConsoleW to a console, whatever its code page;
// the bytes as they are to a pipe or a file, without the C runtime's line-end changes.
class StandardBuffer final : public std::streambuf {
public:
    explicit StandardBuffer(HANDLE handle) : handle_(handle), console_(isConsole(handle))
    {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~StandardBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        std::size_t count = static_cast<std::size_t>(pptr() - pbase());
        // A character cut at the buffer's end waits for the rest of its bytes.
        std::size_t complete = console_ ? completeLength(pbase(), count) : count;
        const bool written = console_ ? writeConsole(pbase(), complete) : writeBytes(pbase(), complete);
        std::char_traits<char>::move(buffer_, pbase() + complete, count - complete);
        setp(buffer_, buffer_ + sizeof buffer_);
        pbump(static_cast<int>(count - complete));
        return written ? 0 : -1;
    }

private:
    static std::size_t completeLength(const char* text, std::size_t count)
    {
        std::size_t start = count;
        while (start > 0 && count - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start == 0)
            return count;
        const auto lead = static_cast<unsigned char>(text[start - 1]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return start - 1 + length <= count ? count : start - 1;
    }

    bool writeConsole(const char* text, std::size_t count)
    {
        const std::wstring wide = win32::widen(std::string_view(text, count));
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr)
                || written == 0)
                return false;
            done += written;
        }
        return true;
    }

    bool writeBytes(const char* text, std::size_t count)
    {
        for (std::size_t done = 0; done < count;) {
            DWORD written = 0;
            if (!::WriteFile(handle_, text + done, static_cast<DWORD>(count - done), &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }

    HANDLE handle_;
    bool console_;
    char buffer_[4096];
};

}  // namespace

bool isTerminal(Stream stream) { return isConsole(handleOf(stream)); }

int terminalWidth(Stream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handleOf(stream), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void prepareStandardStreams()
{
    static StandardBuffer output(handleOf(Stream::Output));
    static StandardBuffer error(handleOf(Stream::Error));
    // The progress line's "\r\033[K" is understood once the console is asked to.
    for (Stream stream : {Stream::Output, Stream::Error}) {
        DWORD mode = 0;
        if (::GetConsoleMode(handleOf(stream), &mode))
            ::SetConsoleMode(handleOf(stream), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    std::cout.rdbuf(&output);
    std::cerr.rdbuf(&error);
}

void installInterruptHandler()
{
    wakeEvent();  // made before any interrupt can want it
    if (mainThread == nullptr)
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &mainThread, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

int interruptCount() { return interrupts.load(); }

void waitForWake()
{
    if (const HANDLE event = wakeEvent())
        ::WaitForSingleObject(event, INFINITE);
    else
        ::Sleep(10);  // no event to be had: the caller looks again a little later
}

void wakeTerminal()
{
    if (const HANDLE event = wakeEvent())
        ::SetEvent(event);
}

// A console gives its lines as UTF-16 (ReadConsoleW), so that Japanese answers arrive
// whole; a pipe or a file gives bytes.
bool readInputLine(std::string& line)
{
    line.clear();
    HANDLE input = handleOf(Stream::Input);
    if (isConsole(input)) {
        std::wstring wide;
        for (;;) {
            wchar_t c = 0;
            DWORD count = 0;
            const bool read = ::ReadConsoleW(input, &c, 1, &count, nullptr);
            if (interrupts.load() > 0 || !read)
                return false;
            if (count == 0 || c == L'\n') {
                line = win32::narrow(wide);
                return count != 0 || !wide.empty();
            }
            if (c != L'\r')
                wide += c;
        }
    }
    for (;;) {
        char c = 0;
        DWORD count = 0;
        const bool read = ::ReadFile(input, &c, 1, &count, nullptr);
        if (interrupts.load() > 0)
            return false;
        if (!read || count == 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

}  // namespace nimbra::os
