#include "os/Paths.h"

#include "os/win32/Win32Api.h"

#include <shlobj.h>

namespace nimbra::os {
namespace {

std::wstring executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool isAbsolute(std::wstring_view path)
{
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share =
        path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    return drive || share;
}

std::string withoutTrailingSeparator(std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return win32::narrow(path);
}

// The local (not roaming) application data: settings and logs belong to this machine.
std::string localAppData()
{
    std::wstring path = win32::environment(L"LOCALAPPDATA");
    if (!isAbsolute(path)) {
        path.clear();
        PWSTR known = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known)))
            path = known;
        ::CoTaskMemFree(known);
    }
    return path.empty() ? std::string() : withoutTrailingSeparator(path);
}

// The XDG variables point the user folders elsewhere on Windows as well (the tests use
// them), when they hold a Windows path: Wine hands a Unix session's values on unchanged.
std::string overrideOr(const wchar_t* variable, std::string fallback)
{
    const std::wstring value = win32::environment(variable);
    return isAbsolute(value) ? withoutTrailingSeparator(value) : fallback;
}

// ACLs decide, not the read-only attribute: a file is made there and vanishes on closing.
bool folderWritable(const std::string& folder)
{
    const std::wstring probe =
        win32::apiPath(folder + "\\.nimbra-write-probe-" + std::to_string(::GetCurrentProcessId()));
    win32::Handle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                     nullptr));
    return file.valid();
}

}  // namespace

char pathSeparator() { return '\\'; }

std::string executableFolder()
{
    const std::wstring path = executablePath();
    const auto at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::string() : win32::narrow(std::wstring_view(path).substr(0, at));
}

std::string executableName()
{
    const std::wstring path = executablePath();
    const auto at = path.find_last_of(L"\\/");
    return win32::narrow(at == std::wstring::npos ? path : std::wstring_view(path).substr(at + 1));
}

std::string homeFolder()
{
    const std::wstring profile = win32::environment(L"USERPROFILE");
    return isAbsolute(profile) ? withoutTrailingSeparator(profile) : std::string();
}

std::string userConfigFolder() { return overrideOr(L"XDG_CONFIG_HOME", localAppData()); }

std::string userStateFolder() { return overrideOr(L"XDG_STATE_HOME", localAppData()); }

// Beside the program, where people of a portable installation look for them, unless that
// folder is closed to the user (Program Files); then in the user's own application data.
std::string logFolder()
{
    const std::wstring state = win32::environment(L"XDG_STATE_HOME");
    if (isAbsolute(state))
        return withoutTrailingSeparator(state) + "\\Nimbra\\";
    const std::string program = executableFolder();
    if (!program.empty() && folderWritable(program))
        return program + "\\";
    const std::string local = localAppData();
    return (local.empty() ? program : local + "\\Nimbra\\Logs") + "\\";
}

}  // namespace nimbra::os
