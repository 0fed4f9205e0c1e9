#include "os/Errors.h"
#include "os/FileSystem.h"
#include "os/win32/Win32Api.h"
#include "os/win32/Win32VolumeArrivals.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace nimbra::os {
namespace {

using win32::Handle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows keeps one read-only attribute where POSIX keeps nine bits; the engine reads only
// whether any write bit is set.
constexpr std::uint32_t kWritableBits = 0644;
constexpr std::uint32_t kReadOnlyBits = 0444;
constexpr std::uint32_t kFolderBits = 0755;

bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileStatus statusOf(DWORD attributes, std::int64_t size, std::int64_t lastWrite, FileId id)
{
    FileStatus status;
    status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder
        : (attributes & FILE_ATTRIBUTE_DEVICE)            ? EntryKind::Special
                                                          : EntryKind::File;
    status.size = status.kind == EntryKind::File ? size : 0;
    const win32::UnixTime time = win32::toUnixTime(lastWrite);
    status.modified = time.seconds;
    status.modifiedNanos = time.nanos;
    status.permissions = status.kind == EntryKind::Folder ? kFolderBits
        : (attributes & FILE_ATTRIBUTE_READONLY)          ? kReadOnlyBits
                                                          : kWritableBits;
    status.id = id;
    return status;
}

std::int64_t combine(DWORD high, DWORD low)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// What the system keeps about an open file or folder.
bool statusOfHandle(HANDLE handle, FileStatus& status)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return false;
    status = statusOf(
        info.dwFileAttributes, combine(info.nFileSizeHigh, info.nFileSizeLow), win32::toInt64(info.ftLastWriteTime),
        {info.dwVolumeSerialNumber, static_cast<std::uint64_t>(combine(info.nFileIndexHigh, info.nFileIndexLow))});
    return true;
}

// Opened for its attributes alone; folders too, and links followed unless asked otherwise.
HANDLE openForStatus(const std::wstring& path, DWORD flags = 0)
{
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool isLink(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
        && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(tag.ReparseTag);
}

// The last part of the name the open file has, for telling a long name from an 8.3
// short name that leads to another file.
std::wstring openedName(HANDLE handle)
{
    std::vector<char> storage(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(storage.data());
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(storage.size())))
        return {};
    std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
    const auto at = name.find_last_of(L'\\');
    return std::wstring(at == std::wstring_view::npos ? name : name.substr(at + 1));
}

// Generated short names always hold a "~"; other names cannot be one.
bool mayBeShortName(std::wstring_view name) { return name.find(L'~') != std::wstring_view::npos; }

std::wstring child(const std::wstring& folder, const std::wstring& name)
{
    return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

// What the file system and every folder it opened share: the source of staged files' names.
struct Shared {
    std::mt19937_64 random{std::random_device{}()};
};

void remember(std::error_code& error) { error = win32::lastError(); }

bool fail(std::error_code& error, Failure kind)
{
    error = platformError(kind);
    return false;
}

bool check(bool ok, std::error_code& error)
{
    if (ok)
        error.clear();
    else
        remember(error);
    return ok;
}

// The access time now beside the modification time given, as the POSIX layer sets them
// for FUSE file systems that drop a change of the modification time alone.
bool setBothTimes(HANDLE handle, std::int64_t seconds, std::int32_t nanos, std::error_code& error)
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const FILETIME modified = win32::toFiletime(win32::toFileTime(seconds, nanos));
    return check(::SetFileTime(handle, nullptr, &now, &modified), error);
}

// Each file is flushed before it is put in place, so a volume flush that needs an
// administrator, or that the volume does not offer, may be refused without harm.
bool flushVolume(const std::wstring& path, std::error_code& error)
{
    error.clear();
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1))
        return check(false, error);
    std::wstring volume = root;
    if (volume.rfind(L"\\\\?\\", 0) == 0)
        volume.erase(0, 4);
    if (volume.size() < 2 || volume[1] != L':')
        return true;  // a share or a volume mounted on a folder: no device of ours to flush
    Handle device(::CreateFileW((L"\\\\.\\" + volume.substr(0, 2)).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device.valid() || ::FlushFileBuffers(device.get()))
        return true;
    const DWORD refusal = ::GetLastError();
    if (refusal == ERROR_ACCESS_DENIED || refusal == ERROR_INVALID_FUNCTION || refusal == ERROR_NOT_SUPPORTED
        || refusal == ERROR_INVALID_PARAMETER)
        return true;
    return check(false, error);
}

// The volume's GUID where the system names one, else its serial number; shares are
// known by their root.
// Asked of the open folder, not of the volume's root: reading a root's label may need
// rights over the device that a person does not have.
Volume volumeOf(const std::wstring& path, HANDLE folder, std::error_code& error)
{
    wchar_t root[MAX_PATH + 1] = {};
    if (!check(::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1), error))
        return {};
    Volume volume;
    wchar_t type[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!check(::GetVolumeInformationByHandleW(folder, nullptr, 0, &serial, nullptr, nullptr, type, MAX_PATH + 1),
               error))
        return {};
    volume.type = win32::narrow(type);
    volume.fat = volume.type == "FAT" || volume.type == "FAT32" || volume.type == "exFAT";
    volume.remote = ::GetDriveTypeW(root) == DRIVE_REMOTE;
    volume.id = win32::volumeIdOf(root, serial);
    return volume;
}

class Win32Listing final : public Listing {
public:
    explicit Win32Listing(std::vector<ListedEntry> entries) : entries_(std::move(entries)) {}

    bool next(ListedEntry& entry) override
    {
        if (index_ >= entries_.size())
            return false;
        entry = std::move(entries_[index_++]);
        return true;
    }

    std::size_t size() const override { return entries_.size(); }

private:
    std::vector<ListedEntry> entries_;
    std::size_t index_ = 0;
};

class Win32Reader final : public Reader {
public:
    explicit Win32Reader(HANDLE handle) : handle_(handle) {}

    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override
    {
        error.clear();
        DWORD done = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!::ReadFile(handle_.get(), buffer, wanted, &done, nullptr)) {
            remember(error);
            return -1;
        }
        return done;
    }

    FileStatus status() override
    {
        FileStatus status;
        statusOfHandle(handle_.get(), status);
        return status;
    }

private:
    Handle handle_;
};

// Reads past the system's cache (FILE_FLAG_NO_BUFFERING): each read goes to the medium in
// whole sectors, into a buffer aligned for any sector size, and is handed on from there.
class Win32MediumReader final : public Reader {
public:
    explicit Win32MediumReader(HANDLE handle) : handle_(handle), buffer_(kChunk + kAlignment) {}

    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override
    {
        error.clear();
        if (at_ == held_ && !fill(error))
            return -1;
        const std::size_t given = std::min(count, held_ - at_);
        std::memcpy(buffer, aligned() + at_, given);
        at_ += given;
        return static_cast<std::int64_t>(given);
    }

    FileStatus status() override
    {
        FileStatus status;
        statusOfHandle(handle_.get(), status);
        return status;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;  // a whole number of sectors of any disk
    static constexpr std::size_t kAlignment = 4096;

    char* aligned()
    {
        const auto address = reinterpret_cast<std::uintptr_t>(buffer_.data());
        return buffer_.data() + (kAlignment - address % kAlignment) % kAlignment;
    }

    bool fill(std::error_code& error)
    {
        DWORD done = 0;
        if (!::ReadFile(handle_.get(), aligned(), static_cast<DWORD>(kChunk), &done, nullptr)) {
            remember(error);
            return false;
        }
        at_ = 0;
        held_ = done;
        return true;
    }

    Handle handle_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t held_ = 0;
};

// A file is written either as it is (logs, appends) or staged: created to be deleted when
// its handle closes, so that a failure, a stop or a killed process leaves nothing, until
// it is put in place under its name or kept for a rename.
class Win32Writer final : public Writer {
public:
    explicit Win32Writer(HANDLE handle, bool staged = false, bool readOnly = false)
        : handle_(handle), staged_(staged), readOnly_(readOnly)
    {
    }
    std::int64_t write(const void* buffer, std::size_t count, std::error_code& error) override
    {
        error.clear();
        const char* bytes = static_cast<const char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            DWORD written = 0;
            const auto wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            if (!::WriteFile(handle_.get(), bytes + done, wanted, &written, nullptr) || written == 0) {
                remember(error);
                return done > 0 ? static_cast<std::int64_t>(done) : -1;
            }
            done += written;
        }
        return static_cast<std::int64_t>(done);
    }

    bool setModified(std::int64_t seconds, std::int32_t nanos, std::error_code& error) override
    {
        return setBothTimes(handle_.get(), seconds, nanos, error);
    }

    bool sync(std::error_code& error) override { return check(::FlushFileBuffers(handle_.get()), error); }

    bool close(std::error_code& error) override
    {
        error.clear();
        if (!handle_.valid())
            return true;
        if (staged_ && !keep(error))
            return false;
        if (readOnly_ && !markReadOnly(error))
            return false;
        return check(::CloseHandle(handle_.release()), error);
    }

    FileId id(std::error_code& error) override
    {
        FileStatus status;
        if (!check(statusOfHandle(handle_.get(), status), error))
            return {};
        return status.id;
    }

    // A staged file keeps its name for as long as its handle is open, so the close is
    // what takes the partial file away: it cannot be left to the destructor. A large file
    // given up during a span is discarded on the worker, once that span has ended.
    void discard() override { handle_.reset(); }

    // Gives the staged file its name, which nothing may hold yet.
    bool publish(const std::wstring& target, std::error_code& error)
    {
        if (!keep(error))
            return false;
        std::vector<char> storage(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), rename->FileName);
        if (::SetFileInformationByHandle(handle_.get(), FileRenameInfo, rename, static_cast<DWORD>(storage.size())))
            return true;
        remember(error);
        setDeleteOnClose(true);  // not named: it goes as it would have
        staged_ = true;
        return false;
    }

private:
    bool setDeleteOnClose(bool remove)
    {
        FILE_DISPOSITION_INFO disposition{remove};
        return ::SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition, sizeof disposition);
    }

    // A staged file's data reaches the medium before the file is kept under any name.
    bool keep(std::error_code& error)
    {
        if (!check(::FlushFileBuffers(handle_.get()) && setDeleteOnClose(false), error))
            return false;
        staged_ = false;
        return true;
    }

    // Only now: a read-only file cannot be marked for deletion.
    bool markReadOnly(std::error_code& error)
    {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
        readOnly_ = false;
        return check(::SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof basic), error);
    }

    Handle handle_;
    bool staged_;
    bool readOnly_;
};

// A new file for writing, marked for deletion at once. Others may read it, but no other
// run can take it for a leftover and remove it while it is open.
std::unique_ptr<Win32Writer> createStaged(const std::wstring& path, std::uint32_t permissions, std::error_code& error)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        remember(error);
        return nullptr;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        remember(error);
        file.reset();
        ::DeleteFileW(path.c_str());
        return nullptr;
    }
    return std::make_unique<Win32Writer>(file.release(), true, (permissions & 0222) == 0);
}

std::unique_ptr<Writer> openWriter(const std::wstring& path, DWORD access, DWORD disposition, Links links,
                                   std::error_code& error)
{
    if (links == Links::DoNotFollow) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            Handle there(openForStatus(path, FILE_FLAG_OPEN_REPARSE_POINT));
            if (there.valid() && isLink(there.get()))
                return fail(error, Failure::PathNotFound), nullptr;
        }
    }
    HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        remember(error);
        return nullptr;
    }
    return std::make_unique<Win32Writer>(file);
}

std::unique_ptr<Reader> openReader(const std::wstring& path, std::error_code& error)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        remember(error);
        return nullptr;
    }
    return std::make_unique<Win32Reader>(file);
}

FileStatus followedStatus(const std::wstring& path, std::error_code& error)
{
    Handle file(openForStatus(path));
    FileStatus status;
    if (!file.valid() || !statusOfHandle(file.get(), status))
        remember(error);
    return status;
}

// The last part of a path, which the folder it names must be able to hold.
bool lastNameAllowed(const std::wstring& path)
{
    const auto at = path.find_last_of(L"\\/");
    return !win32::nameNotAllowed(at == std::wstring::npos ? path : path.substr(at + 1));
}

// Paths are kept whole ("\\?\" and full), so neither their length nor their depth is a limit.
class Win32Folder final : public Folder {
public:
    Win32Folder(std::wstring path, HANDLE handle, Shared& shared)
        : path_(std::move(path)), handle_(handle), shared_(shared)
    {
    }

    std::unique_ptr<Listing> list(std::error_code& error) override
    {
        error.clear();
        // A handle of the listing's own, so that its reading position is its own too.
        Handle folder(::CreateFileW(path_.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        FileStatus self;
        if (!folder.valid() || !statusOfHandle(folder.get(), self)) {
            remember(error);
            return nullptr;
        }
        std::vector<ListedEntry> entries;
        ListedEntry parent{"..", FileStatus{}};
        std::vector<char> buffer(64 * 1024);
        // One call gives names, sizes, times, attributes and file IDs of many entries.
        FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
        while (::GetFileInformationByHandleEx(folder.get(), kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            kind = FileIdBothDirectoryInfo;
            for (std::size_t offset = 0;;) {
                const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
                const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
                ListedEntry entry{win32::narrow(name), {}, (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
                if (entry.link)
                    entry.status = followedStatus(child(path_, std::wstring(name)), error);  // None when dangling
                else
                    entry.status =
                        statusOf(info->FileAttributes, info->EndOfFile.QuadPart, info->LastWriteTime.QuadPart,
                                 {self.id.device, static_cast<std::uint64_t>(info->FileId.QuadPart)});
                if (entry.name == "..")
                    parent = std::move(entry);
                else if (entry.name != ".")
                    entries.push_back(std::move(entry));
                if (info->NextEntryOffset == 0)
                    break;
                offset += info->NextEntryOffset;
            }
        }
        if (::GetLastError() != ERROR_NO_MORE_FILES) {
            remember(error);
            return nullptr;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        entries.insert(entries.begin(), {ListedEntry{".", self}, std::move(parent)});
        return std::make_unique<Win32Listing>(std::move(entries));
    }

    FileStatus status(const std::string& name, Links links, std::error_code& error) override
    {
        error.clear();
        FileStatus status;
        if (name == ".") {
            if (!statusOfHandle(handle_.get(), status))
                remember(error);
            return status;
        }
        const std::wstring wide = win32::widen(name);
        if (win32::nameNotAllowed(wide))
            return fail(error, Failure::NameNotAllowed), status;
        WIN32_FIND_DATAW found{};
        const std::wstring path = child(path_, wide);
        HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            remember(error);
            return status;
        }
        ::FindClose(search);
        // Found by its short name, the name is another file's: the file asked for is not there.
        if (!win32::sameName(found.cFileName, wide))
            return fail(error, Failure::FileNotFound), status;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(found.dwReserved0)) {
            if (links == Links::Follow)
                return followedStatus(path, error);
            status.kind = EntryKind::Link;
            return status;
        }
        if (links == Links::Follow && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return followedStatus(path, error);  // a folder's identity keeps walks out of loops
        // The engine asks a file here only for its kind, size and date; its identity would cost an open.
        return statusOf(found.dwFileAttributes, combine(found.nFileSizeHigh, found.nFileSizeLow),
                        win32::toInt64(found.ftLastWriteTime), {});
    }

    std::unique_ptr<Folder> openFolder(const std::string& name, Links links, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::widen(name);
        if (win32::nameNotAllowed(wide))
            return fail(error, Failure::NameNotAllowed), nullptr;
        const std::wstring path = child(path_, wide);
        Handle folder(::CreateFileW(
            path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
        if (!folder.valid()) {
            remember(error);
            return nullptr;
        }
        if (links == Links::DoNotFollow && isLink(folder.get()))
            return fail(error, Failure::PathNotFound), nullptr;
        if (mayBeShortName(wide) && !win32::sameName(openedName(folder.get()), wide))
            return fail(error, Failure::PathNotFound), nullptr;
        FileStatus status;
        if (!statusOfHandle(folder.get(), status) || status.kind != EntryKind::Folder)
            return fail(error, Failure::PathNotFound), nullptr;
        return std::make_unique<Win32Folder>(path, folder.release(), shared_);
    }

    bool makeFolder(const std::string& name, std::uint32_t, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::widen(name);
        if (win32::nameNotAllowed(wide))
            return fail(error, Failure::NameNotAllowed);
        return check(::CreateDirectoryW(child(path_, wide).c_str(), nullptr), error);
    }

    std::unique_ptr<Reader> openRead(const std::string& name, std::error_code& error) override
    {
        error.clear();
        return openReader(child(path_, win32::widen(name)), error);
    }

    std::unique_ptr<Reader> openReadFromMedium(const std::string& name, std::error_code& error) override
    {
        error.clear();
        HANDLE file =
            ::CreateFileW(child(path_, win32::widen(name)).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            remember(error);
            return nullptr;
        }
        return std::make_unique<Win32MediumReader>(file);
    }

    std::unique_ptr<Writer> createNew(const std::string& name, std::uint32_t permissions,
                                      std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::widen(name);
        if (win32::nameNotAllowed(wide))
            return fail(error, Failure::NameNotAllowed), nullptr;
        return createStaged(child(path_, wide), permissions, error);
    }

    // Windows has no files without a name: the nearest is a staged file under a name that
    // walks pass over, which vanishes with its handle unless linkUnnamed names it.
    std::unique_ptr<Writer> createUnnamed(std::uint32_t permissions, std::error_code& error) override
    {
        error.clear();
        for (int attempt = 0; attempt < 3; ++attempt) {
            wchar_t name[40];
            std::swprintf(name, 40, L".nimbra-%016llx.part", static_cast<unsigned long long>(shared_.random()));
            if (auto writer = createStaged(child(path_, name), permissions, error))
                return writer;
            if (error != Failure::FileExists)
                break;
        }
        return nullptr;
    }

    bool linkUnnamed(Writer& writer, const std::string& name, std::error_code& error) override
    {
        error.clear();
        auto* file = dynamic_cast<Win32Writer*>(&writer);
        const std::wstring wide = win32::widen(name);
        if (file == nullptr)
            return fail(error, Failure::AccessDenied);
        if (win32::nameNotAllowed(wide))
            return fail(error, Failure::NameNotAllowed);
        return file->publish(child(path_, wide), error);
    }

    bool rename(const std::string& from, const std::string& to, std::error_code& error) override
    {
        error.clear();
        const std::wstring target = win32::widen(to);
        if (win32::nameNotAllowed(target))
            return fail(error, Failure::NameNotAllowed);
        if (takenByShortName(target))
            return fail(error, Failure::FileExists);
        return check(::MoveFileExW(child(path_, win32::widen(from)).c_str(), child(path_, target).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
                     error);
    }

    bool remove(const std::string& name, std::error_code& error) override
    {
        error.clear();
        return check(::DeleteFileW(child(path_, win32::widen(name)).c_str()), error);
    }

    bool removeFolder(const std::string& name, std::error_code& error) override
    {
        error.clear();
        return check(::RemoveDirectoryW(child(path_, win32::widen(name)).c_str()), error);
    }

    bool linkInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        error.clear();
        const std::wstring to = child(static_cast<Win32Folder&>(target).path_, win32::widen(targetName));
        return check(::CreateHardLinkW(to.c_str(), child(path_, win32::widen(name)).c_str(), nullptr), error);
    }

    // Without MOVEFILE_REPLACE_EXISTING a name taken, by its long or its short form, fails the move.
    bool placeNew(const std::string& from, Folder& target, const std::string& to, bool& fromStays,
                  std::error_code& error) override
    {
        fromStays = false;
        error.clear();
        const std::wstring name = win32::widen(to);
        if (win32::nameNotAllowed(name))
            return fail(error, Failure::NameNotAllowed);
        const std::wstring into = child(static_cast<Win32Folder&>(target).path_, name);
        return check(::MoveFileExW(child(path_, win32::widen(from)).c_str(), into.c_str(), MOVEFILE_WRITE_THROUGH),
                     error);
    }

    bool moveInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        error.clear();
        const std::wstring to = child(static_cast<Win32Folder&>(target).path_, win32::widen(targetName));
        return check(::MoveFileExW(child(path_, win32::widen(name)).c_str(), to.c_str(), 0), error);
    }

    // The times are set on the handle that was compared, so no file can take the name in between.
    bool setModifiedIfSame(const std::string& name, const FileId& id, std::int64_t seconds, std::int32_t nanos,
                           std::error_code& error) override
    {
        error.clear();
        Handle file(::CreateFileW(child(path_, win32::widen(name)).c_str(),
                                  FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FileStatus status;
        if (!file.valid() || !statusOfHandle(file.get(), status)) {
            remember(error);
            return false;
        }
        if (!(status.id == id) || isLink(file.get()))
            return fail(error, Failure::FileNotFound);
        return setBothTimes(file.get(), seconds, nanos, error);
    }

    // A run writing the file holds it open, and then it cannot be opened for deleting.
    bool removeStaleFile(const std::string& name, std::error_code& error) override
    {
        error.clear();
        Handle file(::CreateFileW(child(path_, win32::widen(name)).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FileStatus status;
        if (!file.valid() || !statusOfHandle(file.get(), status) || status.kind != EntryKind::File
            || isLink(file.get()))
            return false;
        FILE_DISPOSITION_INFO disposition{TRUE};
        return check(::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition),
                     error);
    }

    bool flush(std::error_code& error) override { return flushVolume(path_, error); }

    Volume volume(std::error_code& error) override { return volumeOf(path_, handle_.get(), error); }

private:
    bool takenByShortName(const std::wstring& name)
    {
        if (!mayBeShortName(name))
            return false;
        WIN32_FIND_DATAW found{};
        HANDLE search =
            ::FindFirstFileExW(child(path_, name).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        ::FindClose(search);
        return !win32::sameName(found.cFileName, name);
    }

    std::wstring path_;
    Handle handle_;
    Shared& shared_;
};

// One byte past any size a file may reach is locked: byte-range locks on Windows hold off
// reads and writes of what they cover, and the lock file is never read.
class Win32FileLock final : public FileLock {
public:
    explicit Win32FileLock(Handle file) : file_(std::move(file)) {}
    ~Win32FileLock() override
    {
        // Closing would let go of it too, but only when the system gets round to it.
        OVERLAPPED at = lockedByte();
        ::UnlockFileEx(file_.get(), 0, 1, 0, &at);
    }
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;

    static OVERLAPPED lockedByte()
    {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFE;
        at.OffsetHigh = 0x7FFFFFFF;
        return at;
    }

private:
    Handle file_;
};

// Threads: as FileSystem.h says.
class Win32FileSystem final : public FileSystem {
public:
    char separator() const override { return '\\'; }

    FileStatus status(const std::string& path, std::error_code& error) override
    {
        return followedStatus(win32::apiPath(path), error);
    }

    std::unique_ptr<Folder> openFolder(const std::string& path, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::apiPath(path);
        Handle folder(::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        FileStatus status;
        if (!folder.valid() || !statusOfHandle(folder.get(), status)) {
            remember(error);
            return nullptr;
        }
        if (status.kind != EntryKind::Folder)
            return fail(error, Failure::PathNotFound), nullptr;
        return std::make_unique<Win32Folder>(wide, folder.release(), shared_);
    }

    bool makeFolder(const std::string& path, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::apiPath(path);
        if (!lastNameAllowed(wide))
            return fail(error, Failure::NameNotAllowed);
        return check(::CreateDirectoryW(wide.c_str(), nullptr), error);
    }

    std::unique_ptr<Reader> openRead(const std::string& path, std::error_code& error) override
    {
        error.clear();
        return openReader(win32::apiPath(path), error);
    }

    std::unique_ptr<Writer> openAppend(const std::string& path, Links links, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::apiPath(path);
        if (!lastNameAllowed(wide))
            return fail(error, Failure::NameNotAllowed), nullptr;
        return openWriter(wide, FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS, links, error);
    }

    std::unique_ptr<Writer> createTruncate(const std::string& path, Links links, std::error_code& error) override
    {
        error.clear();
        const std::wstring wide = win32::apiPath(path);
        if (!lastNameAllowed(wide))
            return fail(error, Failure::NameNotAllowed), nullptr;
        return openWriter(wide, GENERIC_WRITE, CREATE_ALWAYS, links, error);
    }

    SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error) override
    {
        error.clear();
        return buffers_.move(from, to, maxBytes, error);
    }

    std::string resolveLink(const std::string& path) override
    {
        const std::wstring wide = win32::apiPath(path);
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return path;
        Handle file(openForStatus(wide));
        std::wstring resolved(32768, L'\0');
        const DWORD length = file.valid()
            ? ::GetFinalPathNameByHandleW(file.get(), resolved.data(), static_cast<DWORD>(resolved.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
            : 0;
        if (length == 0 || length >= resolved.size())
            return path;
        resolved.resize(length);
        return win32::shownPath(resolved);
    }

    bool flush(const std::string& path, std::error_code& error) override
    {
        return flushVolume(win32::apiPath(path), error);
    }

    std::unique_ptr<FileLock> lockFile(const std::string& path, LockWait wait, std::error_code& error) override
    {
        Handle file(::CreateFileW(win32::apiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid())
            return remember(error), nullptr;
        const DWORD flags =
            wait == LockWait::Wait ? LOCKFILE_EXCLUSIVE_LOCK : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
        OVERLAPPED at = Win32FileLock::lockedByte();
        if (!check(::LockFileEx(file.get(), flags, 0, 1, 0, &at), error))
            return nullptr;
        return std::make_unique<Win32FileLock>(std::move(file));
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;

    Shared shared_;
    SpanBuffers buffers_{kBufferBytes};
};

}  // namespace

std::unique_ptr<FileSystem> makeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace nimbra::os
