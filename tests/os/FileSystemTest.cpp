#include "support/TempDir.h"

#include "os/Errors.h"
#include "os/FileSystem.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#endif

namespace nimbra::test {
namespace {

using os::Failure;

// A file put in place under its name moves there, into its own folder or another, only
// where the name is free: a file that stands there, even one that took the name a moment
// before, keeps its content, and the file that was to go there keeps its temporary name.
TEST(FileSystemTest, PlaceNewTakesOnlyAFreeName)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    std::error_code error;
    fs::create_directories(tmp.path() / "sub");
    auto folder = native->openFolder(nativeText(tmp.path()), error);
    auto sub = native->openFolder(nativeText(tmp.path() / "sub"), error);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(sub, nullptr);
    writeFile(tmp.path() / "one.part", "one");
    writeFile(tmp.path() / "two.part", "two");
    writeFile(tmp.path() / "taken.txt", "theirs");
    writeFile(tmp.path() / "sub/taken.txt", "theirs too");
    bool stays = false;  // a second name: never here, where renames can keep a taken name

    EXPECT_TRUE(folder->placeNew("one.part", *folder, "free.txt", stays, error)) << error.message();
    EXPECT_FALSE(error);
    EXPECT_TRUE(folder->placeNew("two.part", *sub, "free.txt", stays, error)) << error.message();
    EXPECT_EQ(readFile(tmp.path() / "free.txt"), "one");
    EXPECT_EQ(readFile(tmp.path() / "sub/free.txt"), "two");

    writeFile(tmp.path() / "three.part", "three");
    EXPECT_FALSE(folder->placeNew("three.part", *folder, "taken.txt", stays, error));
    EXPECT_EQ(error, Failure::FileExists) << error.message();
    EXPECT_FALSE(folder->placeNew("three.part", *sub, "taken.txt", stays, error));
    EXPECT_EQ(error, Failure::FileExists) << error.message();
    EXPECT_EQ(readFile(tmp.path() / "taken.txt"), "theirs");
    EXPECT_EQ(readFile(tmp.path() / "sub/taken.txt"), "theirs too");
    EXPECT_EQ(readFile(tmp.path() / "three.part"), "three");
}

// Two locks on one file are two holders, in one process as in two: the second is kept out
// until the first lets go. The lock file is made where it was missing, and kept.
TEST(FileSystemTest, FileLockKeepsOutAnyOtherHolderUntilReleased)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    std::error_code error;
    const std::string path = nativeText(tmp.path() / "settings.lock");

    auto first = native->lockFile(path, os::LockWait::Wait, error);
    ASSERT_NE(first, nullptr) << error.message();
    EXPECT_FALSE(error);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(native->lockFile(path, os::LockWait::DoNotWait, error), nullptr);
    EXPECT_EQ(error, Failure::InUse) << error.message();

    first.reset();
    auto second = native->lockFile(path, os::LockWait::DoNotWait, error);
    EXPECT_NE(second, nullptr) << error.message();
    EXPECT_FALSE(error);
    EXPECT_TRUE(fs::exists(path));

    EXPECT_EQ(native->lockFile(nativeText(tmp.path() / "missing/settings.lock"), os::LockWait::Wait, error), nullptr);
    EXPECT_TRUE(error);
}

#ifndef _WIN32
// A process that may link an open handle by itself (root: CAP_DAC_READ_SEARCH; since Linux
// 6.10 also the one that opened it) names an unnamed file so, any other one through /proc;
// both give only a free name.
TEST(FileSystemTest, UnnamedFileTakesOnlyAFreeNameWithOrWithoutThePrivilegeToLinkAHandle)
{
    TempDir tmp;
    ::chmod(tmp.path().c_str(), 0777);
    writeFile(tmp.path() / "taken.txt", "theirs");
    // Opened first, then named, with `between` called in between.
    const auto name = [&](const std::string& free, const std::function<void()>& between) {
        auto native = os::makeNativeFileSystem();
        std::error_code error;
        auto folder = native->openFolder(nativeText(tmp.path()), error);
        auto mine = folder ? folder->createUnnamed(0666, error) : nullptr;
        if (!mine || mine->write(free.data(), free.size(), error) != static_cast<std::int64_t>(free.size()))
            return false;
        between();
        const bool takenKept = !folder->linkUnnamed(*mine, "taken.txt", error) && error == Failure::FileExists;
        return takenKept && folder->linkUnnamed(*mine, free, error) && mine->close(error);
    };
    EXPECT_TRUE(name("mine.txt", [] {}));
    EXPECT_EQ(readFile(tmp.path() / "mine.txt"), "mine.txt");
    if (::geteuid() == 0) {
        const auto dropPrivileges = [] {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                std::_Exit(2);
        };
        // Writable by the user it becomes, whom the kernel lets link only such a file.
        EXPECT_EXIT(
            {
                ::umask(0);
                std::_Exit(name("unprivileged.txt", dropPrivileges) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile(tmp.path() / "unprivileged.txt"), "unprivileged.txt");
    }
    EXPECT_EQ(readFile(tmp.path() / "taken.txt"), "theirs");
}
#endif

}  // namespace
}  // namespace nimbra::test
