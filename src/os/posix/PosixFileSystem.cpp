#include "os/Errors.h"
#include "os/FileSystem.h"
#include "os/posix/PendingFile.h"
#include "os/posix/PosixVolumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

namespace nimbra::os {
namespace {

// Whether this process was refused linking an open handle by itself; the same for every
// folder, as it is the process's privilege that decides.
std::atomic<bool> emptyPathLinkRefused{false};

// The error of the call that just failed: taken before any other call (a close, an
// unlink) can change errno.
std::error_code lastErrno() { return {errno, std::system_category()}; }

bool check(bool ok, std::error_code& error)
{
    if (ok)
        error.clear();
    else
        error = lastErrno();
    return ok;
}

FileStatus toStatus(const struct stat& st)
{
    FileStatus s;
    if (S_ISREG(st.st_mode))
        s.kind = EntryKind::File;
    else if (S_ISDIR(st.st_mode))
        s.kind = EntryKind::Folder;
    else if (S_ISLNK(st.st_mode))
        s.kind = EntryKind::Link;
    else
        s.kind = EntryKind::Special;
    s.size = st.st_size;
    s.modified = st.st_mtim.tv_sec;
    s.modifiedNanos = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    s.permissions = st.st_mode & 0777;
    s.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return s;
}

// The access time now beside the modification time given: FUSE file systems built on
// libfuse 2 drop a change of the modification time alone, as UTIME_OMIT or UTIME_NOW
// beside it would make it.
std::array<struct timespec, 2> bothTimes(std::int64_t seconds, std::int32_t nanos)
{
    std::array<struct timespec, 2> times{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanos;
    return times;
}

class FdHolder {
public:
    explicit FdHolder(int fd) : fd_(fd) {}
    ~FdHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdHolder(const FdHolder&) = delete;
    FdHolder& operator=(const FdHolder&) = delete;
    int fd() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// What the file system and every folder it opened share.
struct Shared {
    std::atomic<bool> kernelCopy{true};
    std::atomic<bool> unnamedFiles{true};
};

class PosixListing final : public Listing {
public:
    PosixListing(int dirFd, std::vector<std::string> names) : dir_(dirFd), names_(std::move(names)) {}

    bool next(ListedEntry& entry) override
    {
        if (index_ >= names_.size() + 2)
            return false;
        if (index_ < 2) {
            entry.name = index_++ == 0 ? "." : "..";
            entry.link = false;
            entry.status = FileStatus{};
            entry.status.kind = EntryKind::Folder;
            return true;
        }
        entry.name = std::move(names_[index_ - 2]);
        ++index_;
        // The name itself first: only a link costs a second look-up, at what it leads to.
        struct stat st {};
        bool found = ::fstatat(dir_.fd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        entry.link = found && S_ISLNK(st.st_mode);
        if (entry.link)
            found = ::fstatat(dir_.fd(), entry.name.c_str(), &st, 0) == 0;
        entry.status = found ? toStatus(st) : FileStatus{};
        return true;
    }

    std::size_t size() const override { return names_.size() + 2; }

private:
    FdHolder dir_;
    std::vector<std::string> names_;
    std::size_t index_ = 0;
};

// Below this a file is read within the kernel's first read-ahead anyway: telling it that
// the file is read from start to end would be a call for nothing.
constexpr off_t kSequentialHintBytes = 256 << 10;

class PosixReader final : public Reader {
public:
    enum class Hint { None, Sequential };
    explicit PosixReader(int fd, Hint hint = Hint::None) : fd_(fd)
    {
        struct stat st {};
        // Fewer allocated blocks than the size holds: the file has holes worth keeping.
        if (::fstat(fd, &st) == 0) {
            sparse = S_ISREG(st.st_mode) && st.st_blocks * 512 < st.st_size;
            opened_ = toStatus(st);
            if (hint == Hint::Sequential && st.st_size > kSequentialHintBytes)
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    std::int64_t read(void* buffer, std::size_t count, std::error_code& error) override
    {
        for (;;) {
            ssize_t n = ::read(fd_.fd(), buffer, count);
            if (n >= 0) {
                error.clear();
                return n;
            }
            if (errno != EINTR) {
                error = lastErrno();
                return -1;
            }
        }
    }
    FileStatus status() override
    {
        struct stat st {};
        return ::fstat(fd_.fd(), &st) == 0 ? toStatus(st) : FileStatus{};
    }
    FileStatus statusWhenOpened() override { return opened_; }
    int fd() const { return fd_.fd(); }
    std::int64_t moved = 0;  // bytes taken by in-kernel copies
    bool sparse = false;

private:
    FdHolder fd_;
    FileStatus opened_;
};

class PosixWriter final : public Writer {
public:
    explicit PosixWriter(int fd, posix::PendingFile pending = {}) : fd_(fd), pending_(pending) {}
    ~PosixWriter() override
    {
        std::error_code ignored;  // a writer given up has no one left to tell
        close(ignored);
        posix::forgetPendingFile(pending_);
    }

    std::int64_t write(const void* buffer, std::size_t count, std::error_code& error) override
    {
        const char* p = static_cast<const char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_.fd(), p + done, count - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = lastErrno();
                return done > 0 ? static_cast<std::int64_t>(done) : -1;
            }
            done += static_cast<std::size_t>(n);
        }
        error.clear();
        return static_cast<std::int64_t>(done);
    }

    bool setModified(std::int64_t seconds, std::int32_t nanos, std::error_code& error) override
    {
        return check(::futimens(fd_.fd(), bothTimes(seconds, nanos).data()) == 0, error);
    }

    bool sync(std::error_code& error) override { return check(::fdatasync(fd_.fd()) == 0, error); }

    bool syncAll(std::error_code& error) override { return check(::fsync(fd_.fd()) == 0, error); }

    // A flush of its own then finds it written, and its blocks given out with the others'.
    void startWriteBack() override { ::sync_file_range(fd_.fd(), 0, 0, SYNC_FILE_RANGE_WRITE); }

    // Pages still being written are kept by the system; those already written go.
    void releaseWritten() override
    {
        const off_t written = ::lseek(fd_.fd(), 0, SEEK_CUR);
        if (written > released_)
            ::posix_fadvise(fd_.fd(), released_, written - released_, POSIX_FADV_DONTNEED);
        released_ = std::max(released_, written);
    }

    bool close(std::error_code& error) override
    {
        if (fd_.fd() < 0) {
            error.clear();
            return true;
        }
        return check(::close(fd_.release()) == 0, error);
    }

    // From what the kernel holds: a network file system would otherwise ask its server.
    FileId id(std::error_code& error) override
    {
        struct statx st {};
        if (!check(::statx(fd_.fd(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &st) == 0, error))
            return {};
        return {static_cast<std::uint64_t>(::makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino};
    }

    // The last close of a file without a name throws its cached pages away, and waits for
    // those the disk is writing: for a large copy that is a few hundred milliseconds on a
    // busy disk. So the close is left to the destructor, which the core runs on its worker.
    // The name, if any, is the caller's to remove, and its removal forgets the pending
    // file: neither this nor the destructor touches it, as they may run on the worker.
    void discard() override { pending_ = {}; }

    int fd() const { return fd_.fd(); }

private:
    FdHolder fd_;
    posix::PendingFile pending_;
    off_t released_ = 0;
};

std::unique_ptr<Listing> listFolder(int folderFd, std::error_code& error)
{
    // A handle of the listing's own, so that its reading position is its own too.
    int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = lastErrno();
        return nullptr;
    }
    int statFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = statFd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        error = lastErrno();
        ::close(fd);
        if (statFd >= 0)
            ::close(statFd);
        return nullptr;
    }
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* d = ::readdir(dir)) {
        std::string_view name(d->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        error.assign(readError, std::system_category());
        ::close(statFd);
        return nullptr;
    }
    std::sort(names.begin(), names.end());
    error.clear();
    return std::make_unique<PosixListing>(statFd, std::move(names));
}

std::unique_ptr<Writer> openWriter(int folderFd, const std::string& name, int flags, mode_t mode,
                                   std::error_code& error)
{
    int fd = ::openat(folderFd, name.c_str(), flags | O_CLOEXEC, mode);
    if (!check(fd >= 0, error))
        return nullptr;
    return std::make_unique<PosixWriter>(fd);
}

// A new file under its own name, locked so that no other run takes it for a leftover.
std::unique_ptr<Writer> createLockedFile(int folderFd, const std::string& name, mode_t mode, std::error_code& error)
{
    int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (!check(fd >= 0, error))
        return nullptr;
    ::flock(fd, LOCK_EX | LOCK_NB);
    return std::make_unique<PosixWriter>(fd, posix::rememberPendingFile(folderFd, name));
}

class PosixFolder final : public Folder {
public:
    PosixFolder(int fd, Shared& shared) : fd_(fd), shared_(shared) {}

    std::unique_ptr<Listing> list(std::error_code& error) override { return listFolder(fd_.fd(), error); }

    FileStatus status(const std::string& name, Links links, std::error_code& error) override
    {
        struct stat st {};
        const int flags = links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
        if (!check(::fstatat(fd_.fd(), name.c_str(), &st, flags) == 0, error))
            return {};
        return toStatus(st);
    }

    std::unique_ptr<Folder> openFolder(const std::string& name, Links links, std::error_code& error) override
    {
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::Follow ? 0 : O_NOFOLLOW);
        int fd = ::openat(fd_.fd(), name.c_str(), flags);
        if (!check(fd >= 0, error))
            return nullptr;
        return std::make_unique<PosixFolder>(fd, shared_);
    }

    bool makeFolder(const std::string& name, std::uint32_t permissions, std::error_code& error) override
    {
        return check(::mkdirat(fd_.fd(), name.c_str(), permissions & 0777) == 0, error);
    }

    std::unique_ptr<Reader> openRead(const std::string& name, std::error_code& error) override
    {
        // O_NONBLOCK keeps a FIFO put in a file's place from hanging the open; reads of
        // regular files ignore it.
        int fd = ::openat(fd_.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (!check(fd >= 0, error))
            return nullptr;
        return std::make_unique<PosixReader>(fd, PosixReader::Hint::Sequential);
    }

    std::unique_ptr<Reader> openReadFromMedium(const std::string& name, std::error_code& error) override
    {
        FdHolder fd(::openat(fd_.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!check(fd.fd() >= 0, error))
            return nullptr;
        // Only pages already written out can be dropped: what is still dirty goes out first,
        // without the flush of the disk's own cache that an fdatasync would cost each file.
        if (!check(::sync_file_range(fd.fd(), 0, 0,
                                     SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                       == 0,
                   error))
            return nullptr;
        if (const int refused = ::posix_fadvise(fd.fd(), 0, 0, POSIX_FADV_DONTNEED); refused != 0) {
            error = {refused, std::system_category()};
            return nullptr;
        }
        return std::make_unique<PosixReader>(fd.release());
    }

    std::unique_ptr<Writer> createNew(const std::string& name, std::uint32_t permissions,
                                      std::error_code& error) override
    {
        return createLockedFile(fd_.fd(), name, permissions & 0777, error);
    }

    std::unique_ptr<Writer> createUnnamed(std::uint32_t permissions, std::error_code& error) override
    {
        if (!shared_.unnamedFiles) {
            error.assign(EOPNOTSUPP, std::system_category());
            return nullptr;
        }
        int fd = ::openat(fd_.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions & 0777);
        if (!check(fd >= 0, error)) {
            if (error.value() == EOPNOTSUPP || error.value() == EISDIR || error.value() == EINVAL)
                shared_.unnamedFiles = false;  // this file system has none; ask no more
            return nullptr;
        }
        return std::make_unique<PosixWriter>(fd);
    }

    bool linkUnnamed(Writer& writer, const std::string& name, std::error_code& error) override
    {
        auto* file = dynamic_cast<PosixWriter*>(&writer);
        if (file == nullptr || file->fd() < 0) {
            error.assign(EBADF, std::system_category());
            return false;
        }
        // The handle itself, where the process may link one (with CAP_DAC_READ_SEARCH, or
        // since Linux 6.10 as the one that opened it): no path through /proc to resolve.
        if (!emptyPathLinkRefused.load(std::memory_order_relaxed)) {
            if (::linkat(file->fd(), "", fd_.fd(), name.c_str(), AT_EMPTY_PATH) == 0) {
                error.clear();
                return true;
            }
            if (errno != ENOENT && errno != EPERM) {
                error = lastErrno();
                return false;
            }
            emptyPathLinkRefused.store(true, std::memory_order_relaxed);
        }
        const std::string handle = "/proc/self/fd/" + std::to_string(file->fd());
        return check(::linkat(AT_FDCWD, handle.c_str(), fd_.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0, error);
    }

    bool rename(const std::string& from, const std::string& to, std::error_code& error) override
    {
        posix::forgetPendingFile(from);
        return check(::renameat(fd_.fd(), from.c_str(), fd_.fd(), to.c_str()) == 0, error);
    }

    bool remove(const std::string& name, std::error_code& error) override
    {
        posix::forgetPendingFile(name);
        return check(::unlinkat(fd_.fd(), name.c_str(), 0) == 0, error);
    }

    bool removeFolder(const std::string& name, std::error_code& error) override
    {
        return check(::unlinkat(fd_.fd(), name.c_str(), AT_REMOVEDIR) == 0, error);
    }

    bool linkInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        const int targetFd = static_cast<PosixFolder&>(target).fd_.fd();
        return check(::linkat(fd_.fd(), name.c_str(), targetFd, targetName.c_str(), 0) == 0, error);
    }

    bool moveInto(const std::string& name, Folder& target, const std::string& targetName,
                  std::error_code& error) override
    {
        return renameNoReplace(name, static_cast<PosixFolder&>(target).fd_.fd(), targetName, error);
    }

    bool placeNew(const std::string& from, Folder& target, const std::string& to, bool& fromStays,
                  std::error_code& error) override
    {
        posix::forgetPendingFile(from);
        return renameNoReplace(from, static_cast<PosixFolder&>(target).fd_.fd(), to, error, &fromStays);
    }

    // The times are set on the handle that was compared, so no file can take the name in
    // between. O_NONBLOCK keeps a FIFO put at the name from hanging the open.
    bool setModifiedIfSame(const std::string& name, const FileId& id, std::int64_t seconds, std::int32_t nanos,
                           std::error_code& error) override
    {
        int fd = ::openat(fd_.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A copy whose bits deny its owner reading (as its source's did) is reached by a
        // handle that reads nothing, and dated through the handle's own name.
        const bool pathOnly = fd < 0 && errno == EACCES;
        if (pathOnly)
            fd = ::openat(fd_.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        FdHolder file(fd);
        struct stat st {};
        if (!check(file.fd() >= 0 && ::fstat(file.fd(), &st) == 0, error))
            return false;
        if (!(toStatus(st).id == id)) {
            error = platformError(Failure::FileNotFound);
            return false;
        }
        const auto times = bothTimes(seconds, nanos);
        if (!pathOnly)
            return check(::futimens(file.fd(), times.data()) == 0, error);
        const std::string handle = "/proc/self/fd/" + std::to_string(file.fd());
        return check(::utimensat(AT_FDCWD, handle.c_str(), times.data(), 0) == 0, error);
    }

    bool removeStaleFile(const std::string& name, std::error_code& error) override
    {
        FdHolder file(::openat(fd_.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {
        }, named{};
        if (!check(file.fd() >= 0 && ::fstat(file.fd(), &opened) == 0, error))
            return false;
        // A run writing the file holds its lock; a killed run's lock died with it.
        if (!S_ISREG(opened.st_mode) || ::flock(file.fd(), LOCK_EX | LOCK_NB) != 0)
            return false;
        if (!check(::fstatat(fd_.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0, error))
            return false;
        if (named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            return false;  // replaced since it was opened: not the file that was looked at
        return check(::unlinkat(fd_.fd(), name.c_str(), 0) == 0, error);
    }

    bool flush(std::error_code& error) override { return check(::syncfs(fd_.fd()) == 0, error); }

    bool flushEntries(std::error_code& error) override { return check(::fsync(fd_.fd()) == 0, error); }

    // Read-only is enough to flush a file and to date one's own.
    std::unique_ptr<Writer> openWritten(const std::string& name, const FileId& id, std::error_code& error) override
    {
        FdHolder file(::openat(fd_.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!check(file.fd() >= 0 && ::fstat(file.fd(), &st) == 0, error))
            return nullptr;
        if (!S_ISREG(st.st_mode) || !(toStatus(st).id == id)) {
            error = platformError(Failure::FileNotFound);
            return nullptr;
        }
        return std::make_unique<PosixWriter>(file.release());
    }

    Volume volume(std::error_code& error) override { return posix::volumeOf(fd_.fd(), error); }

private:
    // `fromStays`: where given, a second name made in place of the rename leaves `from`
    // for the caller to remove, and says so.
    bool renameNoReplace(const std::string& from, int targetFd, const std::string& to, std::error_code& error,
                         bool* fromStays = nullptr)
    {
        if (fromStays != nullptr)
            *fromStays = false;
        if (!noReplaceRefused_.load(std::memory_order_relaxed)) {
            if (::renameat2(fd_.fd(), from.c_str(), targetFd, to.c_str(), RENAME_NOREPLACE) == 0) {
                error.clear();
                return true;
            }
            // Some FUSE and network file systems refuse the flag: a second name is refused
            // just as surely where the name is taken.
            if (errno != EINVAL && errno != ENOSYS)
                return check(false, error);
        }
        if (::linkat(fd_.fd(), from.c_str(), targetFd, to.c_str(), 0) == 0) {
            // The link shows the refusal was the flag's (EINVAL has other causes): ask no more.
            noReplaceRefused_.store(true, std::memory_order_relaxed);
            if (fromStays != nullptr)
                *fromStays = true;
            else
                ::unlinkat(fd_.fd(), from.c_str(), 0);  // a name left over is removed by the next run
            error.clear();
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return check(false, error);
        // Neither the flag nor second names: only a look just before the rename is left,
        // which narrows the window to the two calls.
        struct stat st {};
        if (::fstatat(targetFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            error = platformError(Failure::FileExists);
            return false;
        }
        return check(::renameat(fd_.fd(), from.c_str(), targetFd, to.c_str()) == 0, error);
    }

    FdHolder fd_;
    Shared& shared_;
    // Learnt per folder, not per file system: one file system object spans every mount.
    std::atomic<bool> noReplaceRefused_{false};
};

class PosixFileLock final : public FileLock {
public:
    explicit PosixFileLock(int fd) : fd_(fd) {}

private:
    FdHolder fd_;  // closing it lets go of the lock
};

// Threads: as FileSystem.h says; `Shared` holds what copySpan and createUnnamed learn of
// the file system, in atomic steps, and each span under way has a buffer of its own.
class PosixFileSystem final : public FileSystem {
public:
    PosixFileSystem()
    {
        // A walk holds two folders open per level; let deep trees have the descriptors
        // the system grants, not the small default.
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        // A file past the process's size limit is one failed write (EFBIG), told like a
        // file too large for the disk, not the end of the program.
        ::signal(SIGXFSZ, SIG_IGN);
    }

    char separator() const override { return '/'; }

    FileStatus status(const std::string& path, std::error_code& error) override
    {
        struct stat st {};
        if (!check(::stat(path.c_str(), &st) == 0, error))
            return {};
        return toStatus(st);
    }

    std::unique_ptr<Folder> openFolder(const std::string& path, std::error_code& error) override
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!check(fd >= 0, error))
            return nullptr;
        return std::make_unique<PosixFolder>(fd, shared_);
    }

    bool makeFolder(const std::string& path, std::error_code& error) override
    {
        return check(::mkdir(path.c_str(), 0777) == 0, error);
    }

    std::unique_ptr<Reader> openRead(const std::string& path, std::error_code& error) override
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (!check(fd >= 0, error))
            return nullptr;
        return std::make_unique<PosixReader>(fd);
    }

    std::unique_ptr<Writer> openAppend(const std::string& path, Links links, std::error_code& error) override
    {
        return openWriter(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | noFollow(links), 0666, error);
    }

    std::unique_ptr<Writer> createTruncate(const std::string& path, Links links, std::error_code& error) override
    {
        return openWriter(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | noFollow(links), 0666, error);
    }

    SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error) override
    {
        auto* in = dynamic_cast<PosixReader*>(&from);
        auto* out = dynamic_cast<PosixWriter*>(&to);
        if (in != nullptr && out != nullptr && in->sparse) {
            if (auto hole = skipHole(*in, *out, maxBytes, error))
                return *hole;
        }
        if (in != nullptr && out != nullptr && shared_.kernelCopy) {
            for (;;) {
                ssize_t n = ::copy_file_range(in->fd(), nullptr, out->fd(), nullptr, maxBytes, 0);
                if (n > 0) {
                    in->moved += n;
                    error.clear();
                    return {SpanResult::Status::Moved, n};
                }
                if (n == 0 && in->moved > 0) {
                    error.clear();
                    return {SpanResult::Status::EndOfFile, 0};
                }
                if (n == 0)
                    break;  // some file systems report 0 for files they do hold: confirm below
                if (errno == EINTR)
                    continue;
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
                    shared_.kernelCopy = false;
                break;  // let the plain path tell a read failure from a write failure
            }
        }
        return bufferedSpan(from, to, maxBytes, error);
    }

    std::string resolveLink(const std::string& path) override
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char resolved[PATH_MAX];
        return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    }

    bool flush(const std::string& path, std::error_code& error) override
    {
        FdHolder fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return check(fd.fd() >= 0 && ::syncfs(fd.fd()) == 0, error);
    }

    // flock, not fcntl: a lock of fcntl belongs to the process, so a second one taken in
    // the same process would not wait, and closing any descriptor of the file would drop it.
    std::unique_ptr<FileLock> lockFile(const std::string& path, LockWait wait, std::error_code& error) override
    {
        FdHolder fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        if (!check(fd.fd() >= 0, error))
            return nullptr;
        const int operation = wait == LockWait::Wait ? LOCK_EX : LOCK_EX | LOCK_NB;
        int taken = ::flock(fd.fd(), operation);
        while (taken != 0 && errno == EINTR)
            taken = ::flock(fd.fd(), operation);
        if (!check(taken == 0, error))
            return nullptr;
        return std::make_unique<PosixFileLock>(fd.release());
    }

    // The whole system's dirty and in-flight pages, as /proc/meminfo tells them.
    std::int64_t unwrittenBytes() override
    {
        FdHolder fd(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
        char text[4096];
        const ssize_t n = fd.fd() >= 0 ? ::read(fd.fd(), text, sizeof text - 1) : -1;
        if (n <= 0)
            return -1;
        text[n] = 0;
        std::int64_t total = 0;
        for (const char* field : {"\nDirty:", "\nWriteback:"}) {
            const char* at = std::strstr(text, field);
            if (at == nullptr)
                return -1;
            total += std::strtoll(at + std::strlen(field), nullptr, 10) * 1024;
        }
        return total;
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;

    static int noFollow(Links links) { return links == Links::Follow ? 0 : O_NOFOLLOW; }

    // A hole at the reading position is not copied but skipped on both sides, so the copy
    // keeps it; the size of the copy follows the source all the same. Data is moved only up
    // to the next hole.
    std::optional<SpanResult> skipHole(PosixReader& in, PosixWriter& out, std::size_t& maxBytes, std::error_code& error)
    {
        const off_t at = ::lseek(in.fd(), 0, SEEK_CUR);
        struct stat st {};
        if (at < 0 || ::fstat(in.fd(), &st) != 0 || at >= st.st_size)
            return std::nullopt;
        off_t data = ::lseek(in.fd(), at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            data = st.st_size;  // only a hole up to the end
        if (data < 0 || data == at) {
            const off_t hole = ::lseek(in.fd(), at, SEEK_HOLE);
            if (hole > at)
                maxBytes = std::min<std::size_t>(maxBytes, static_cast<std::size_t>(hole - at));
            ::lseek(in.fd(), at, SEEK_SET);
            return std::nullopt;
        }
        const off_t skip = std::min<off_t>(data - at, static_cast<off_t>(maxBytes));
        const off_t outAt = ::lseek(out.fd(), 0, SEEK_CUR);
        if (::lseek(in.fd(), at + skip, SEEK_SET) < 0 || outAt < 0 || ::ftruncate(out.fd(), outAt + skip) != 0
            || ::lseek(out.fd(), outAt + skip, SEEK_SET) < 0) {
            error = lastErrno();
            return SpanResult{SpanResult::Status::WriteFailed, 0};
        }
        in.moved += skip;
        error.clear();
        return SpanResult{SpanResult::Status::Moved, skip};
    }

    SpanResult bufferedSpan(Reader& from, Writer& to, std::size_t maxBytes, std::error_code& error)
    {
        return buffers_.move(from, to, maxBytes, error);
    }

    Shared shared_;
    SpanBuffers buffers_{kBufferBytes};
};

}  // namespace

std::unique_ptr<FileSystem> makeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace nimbra::os
