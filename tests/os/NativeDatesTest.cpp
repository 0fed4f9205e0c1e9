#include "support/TempDir.h"

#include "os/Errors.h"
#include "os/FileSystem.h"

#include <thread>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace nimbra::test {
namespace {

using os::Failure;

#ifndef _WIN32
std::int64_t accessedOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_atim.tv_sec;
}

void setAccessed(const fs::path& path, std::int64_t seconds)
{
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}
#endif

#ifdef __linux__
// Runs `work` on a thread that permission bits stop, as they stop every user but root.
template <class Work>
void withPermissionsChecked(Work work)
{
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        ::syscall(SYS_capget, &header, data);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header, data);
        work();
    }).join();
}
#endif

// FUSE file systems built on libfuse 2 keep a new modification time only beside a new
// access time. And a date meant for the file that was written never lands on another file
// that took its name since, nor goes through a link.
TEST(NativeDatesTest, BothTimesAreSetAndOnlyOnTheFileMeant)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    std::error_code error;
    auto folder = native->openFolder(nativeText(tmp.path()), error);
    ASSERT_NE(folder, nullptr);
    const fs::path file = tmp.path() / "a.txt";
    const std::int64_t when = localTime(2004, 5, 6);
    const std::int64_t longAgo = localTime(1999, 1, 1);

    auto writer = folder->createNew("a.txt", 0644, error);
    ASSERT_NE(writer, nullptr);
    const os::FileId written = writer->id(error);
#ifndef _WIN32
    setAccessed(file, longAgo);
#endif
    EXPECT_TRUE(writer->setModified(when, 0, error)) << error.message();
    ASSERT_TRUE(writer->close(error));
    EXPECT_EQ(modifiedOf(file), when);
#ifndef _WIN32
    EXPECT_NE(accessedOf(file), longAgo);
    setAccessed(file, longAgo);
#endif
    EXPECT_TRUE(folder->setModifiedIfSame("a.txt", written, when + 20, 0, error)) << error.message();
    EXPECT_EQ(modifiedOf(file), when + 20);
#ifndef _WIN32
    EXPECT_NE(accessedOf(file), longAgo);
#endif

#ifdef __linux__
    // A copy whose bits deny its owner reading, as its source's did.
    fs::permissions(file, fs::perms::owner_write);
    withPermissionsChecked([&] {
        std::error_code threadError;
        EXPECT_TRUE(folder->setModifiedIfSame("a.txt", written, when + 30, 0, threadError)) << threadError.message();
    });
    EXPECT_EQ(modifiedOf(file), when + 30);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
#endif
#ifndef _WIN32
    // The file written, moved away and reached through a link at its name.
    const fs::path moved = tmp.path() / "moved.txt";
    fs::rename(file, moved);
    fs::create_symlink("moved.txt", file);
    const std::int64_t movedDate = modifiedOf(moved);
    EXPECT_FALSE(folder->setModifiedIfSame("a.txt", written, when + 40, 0, error));
    EXPECT_EQ(modifiedOf(moved), movedDate);
    fs::remove(file);
#endif
    writeFile(tmp.path() / "other.txt", "another program's", longAgo);
    fs::rename(tmp.path() / "other.txt", file);
    EXPECT_FALSE(folder->setModifiedIfSame("a.txt", written, when + 50, 0, error));
    EXPECT_EQ(error, Failure::FileNotFound);
    EXPECT_EQ(modifiedOf(file), longAgo);
}

}  // namespace
}  // namespace nimbra::test
