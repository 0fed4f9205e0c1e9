#include "os/Errors.h"
#include "os/FileSystem.h"
#include "os/posix/PendingFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nimbra::os {
namespace {

int mapErrno(int e)
{
    switch (e) {
    case ENOENT: return error::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return error::PathNotFound;
    case EMFILE:
    case ENFILE: return error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return error::AccessDenied;
    case ENOSPC:
    case EDQUOT: return error::DiskFull;
    case EISDIR: return error::AccessDenied;  // as the home platform answers for a folder
    case EIO: return 1117;                    // the device's input/output error
    case EEXIST: return 80;
    case EBUSY:
    case ETXTBSY: return 32;                  // in use by another program
    default: return 10000 + e;                // never mistaken for one of the codes above
    }
}

FileStatus toStatus(const struct stat& st)
{
    FileStatus s;
    if (S_ISREG(st.st_mode))
        s.kind = EntryKind::File;
    else if (S_ISDIR(st.st_mode))
        s.kind = EntryKind::Folder;
    else
        s.kind = EntryKind::Special;
    s.size = st.st_size;
    s.modified = st.st_mtim.tv_sec;
    s.writable = (st.st_mode & 0222) != 0;
    s.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return s;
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
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

class PosixListing final : public Listing {
public:
    PosixListing(int dirFd, std::vector<std::string> names) : dir_(dirFd), names_(std::move(names)) {}

    bool next(ListedEntry& entry) override
    {
        if (index_ >= names_.size() + 2)
            return false;
        if (index_ < 2) {
            entry.name = index_ == 0 ? "." : "..";
        } else {
            entry.name = std::move(names_[index_ - 2]);
        }
        ++index_;
        struct stat st {};
        if (::fstatat(dir_.fd(), entry.name.c_str(), &st, 0) == 0)
            entry.status = toStatus(st);
        else
            entry.status = FileStatus{};
        return true;
    }

private:
    FdHolder dir_;
    std::vector<std::string> names_;
    std::size_t index_ = 0;
};

class PosixReader final : public Reader {
public:
    PosixReader(int fd, int& lastError) : fd_(fd), lastError_(lastError) {}
    std::int64_t read(void* buffer, std::size_t count) override
    {
        for (;;) {
            ssize_t n = ::read(fd_.fd(), buffer, count);
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                lastError_ = mapErrno(errno);
                return -1;
            }
        }
    }
    int fd() const { return fd_.fd(); }
    std::int64_t moved = 0;  // bytes taken by in-kernel copies

private:
    FdHolder fd_;
    int& lastError_;
};

class PosixWriter final : public Writer {
public:
    PosixWriter(int fd, int& lastError) : fd_(fd), lastError_(lastError) {}
    ~PosixWriter() override { close(); }

    std::int64_t write(const void* buffer, std::size_t count) override
    {
        const char* p = static_cast<const char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_.fd(), p + done, count - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                lastError_ = mapErrno(errno);
                return done > 0 ? static_cast<std::int64_t>(done) : -1;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(done);
    }

    bool setModified(std::int64_t seconds) override
    {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(seconds);
        times[1].tv_nsec = 0;
        return ::futimens(fd_.fd(), times) == 0;
    }

    bool sync() override { return check(::fdatasync(fd_.fd()) == 0); }

    bool close() override
    {
        if (fd_.fd() < 0)
            return true;
        return check(::close(fd_.release()) == 0);
    }

    int fd() const { return fd_.fd(); }

private:
    bool check(bool ok)
    {
        if (!ok)
            lastError_ = mapErrno(errno);
        return ok;
    }

    FdHolder fd_;
    int& lastError_;
};

class PosixFileSystem final : public FileSystem {
public:
    char separator() const override { return '/'; }

    FileStatus status(const std::string& path) override
    {
        struct stat st {};
        if (!lookUp(path, st)) {
            remember();
            return {};
        }
        return toStatus(st);
    }

    std::unique_ptr<Listing> list(const std::string& folder) override
    {
        forgetFolder();
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            remember();
            return nullptr;
        }
        int walkFd = ::dup(fd);
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr || walkFd < 0) {
            remember();
            if (dir != nullptr)
                ::closedir(dir);
            else
                ::close(fd);
            if (walkFd >= 0)
                ::close(walkFd);
            return nullptr;
        }
        std::vector<std::string> names;
        while (struct dirent* d = ::readdir(dir)) {
            std::string_view name(d->d_name);
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return std::make_unique<PosixListing>(walkFd, std::move(names));
    }

    bool makeFolder(const std::string& path) override { return check(::mkdir(path.c_str(), 0777) == 0); }

    std::unique_ptr<Reader> openRead(const std::string& path) override
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            remember();
            return nullptr;
        }
        // O_NONBLOCK keeps a FIFO put in a file's place from hanging the open; reads of
        // regular files ignore it.
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        return std::make_unique<PosixReader>(fd, lastError_);
    }

    std::unique_ptr<Writer> createNew(const std::string& path) override
    {
        auto writer = openWriter(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
        if (writer)
            posix::rememberPendingFile(path);
        return writer;
    }

    std::unique_ptr<Writer> createUnnamed(const std::string& folder) override
    {
        if (!unnamedFiles_)
            return nullptr;
        int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
                unnamedFiles_ = false;  // this file system has none; ask no more
            remember();
            return nullptr;
        }
        return std::make_unique<PosixWriter>(fd, lastError_);
    }

    bool linkUnnamed(Writer& writer, const std::string& path) override
    {
        auto* file = dynamic_cast<PosixWriter*>(&writer);
        if (file == nullptr || file->fd() < 0)
            return false;
        const std::string handle = "/proc/self/fd/" + std::to_string(file->fd());
        if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the handle itself can be linked by a process allowed to.
        if (errno == ENOENT && ::linkat(file->fd(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        remember();
        return false;
    }

    std::unique_ptr<Writer> openAppend(const std::string& path) override
    {
        return openWriter(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
    }

    std::unique_ptr<Writer> createTruncate(const std::string& path) override
    {
        return openWriter(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    }

    SpanResult copySpan(Reader& from, Writer& to, std::size_t maxBytes) override
    {
        auto* in = dynamic_cast<PosixReader*>(&from);
        auto* out = dynamic_cast<PosixWriter*>(&to);
        if (in != nullptr && out != nullptr && kernelCopy_) {
            for (;;) {
                ssize_t n = ::copy_file_range(in->fd(), nullptr, out->fd(), nullptr, maxBytes, 0);
                if (n > 0) {
                    in->moved += n;
                    return {SpanResult::Status::Moved, n};
                }
                if (n == 0 && in->moved > 0)
                    return {SpanResult::Status::EndOfFile, 0};
                if (n == 0)
                    break;  // some file systems report 0 for files they do hold: confirm below
                if (errno == EINTR)
                    continue;
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    || errno == EBADF)
                    kernelCopy_ = false;
                break;  // let the plain path tell a read failure from a write failure
            }
        }
        return bufferedSpan(from, to, maxBytes);
    }

    std::string resolveLink(const std::string& path) override
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char resolved[PATH_MAX];
        return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    }

    bool rename(const std::string& from, const std::string& to) override
    {
        posix::forgetPendingFile();
        return check(::rename(from.c_str(), to.c_str()) == 0);
    }

    bool remove(const std::string& path) override
    {
        posix::forgetPendingFile();
        return check(::unlink(path.c_str()) == 0);
    }

    bool flush(const std::string& path) override
    {
        FdHolder fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.fd() < 0)
            return check(false);
        return check(::syncfs(fd.fd()) == 0);
    }

    int lastError() const override { return lastError_; }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;

    SpanResult bufferedSpan(Reader& from, Writer& to, std::size_t maxBytes)
    {
        if (buffer_.empty())
            buffer_.resize(kBufferBytes);
        std::size_t want = std::min(maxBytes, buffer_.size());
        std::int64_t n = from.read(buffer_.data(), want);
        if (n < 0)
            return {SpanResult::Status::ReadFailed, 0};
        if (n == 0)
            return {SpanResult::Status::EndOfFile, 0};
        std::int64_t written = to.write(buffer_.data(), static_cast<std::size_t>(n));
        if (written != n)
            return {SpanResult::Status::WriteFailed, std::max<std::int64_t>(written, 0)};
        return {SpanResult::Status::Moved, n};
    }

    std::unique_ptr<Writer> openWriter(const std::string& path, int flags)
    {
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) {
            remember();
            return nullptr;
        }
        return std::make_unique<PosixWriter>(fd, lastError_);
    }

    void remember() { lastError_ = mapErrno(errno); }
    bool check(bool ok)
    {
        if (!ok)
            remember();
        return ok;
    }

    // A walk looks up many names in one destination folder after another; resolving
    // each name against the folder's handle spares the path walk from the root. The
    // handle is dropped whenever a listing starts, so it never outlives one folder's walk.
    bool lookUp(const std::string& path, struct stat& st)
    {
        auto slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
            return ::stat(path.c_str(), &st) == 0;
        std::string_view folder(path.data(), slash);
        if (cachedFolderFd_.fd() < 0 || folder != cachedFolder_) {
            cachedFolderFd_.reset(::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            cachedFolder_ = folder;
            if (cachedFolderFd_.fd() < 0)
                return ::stat(path.c_str(), &st) == 0;
        }
        return ::fstatat(cachedFolderFd_.fd(), path.c_str() + slash + 1, &st, 0) == 0;
    }

    void forgetFolder() { cachedFolderFd_.reset(-1); }

    std::vector<char> buffer_;
    std::string cachedFolder_;
    FdHolder cachedFolderFd_{-1};
    bool kernelCopy_ = true;
    bool unnamedFiles_ = true;
    int lastError_ = 0;
};

}  // namespace

std::unique_ptr<FileSystem> makeNativeFileSystem()
{
    return std::make_unique<PosixFileSystem>();
}

}  // namespace nimbra::os
