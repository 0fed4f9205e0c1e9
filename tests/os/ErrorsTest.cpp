#include "support/TempDir.h"

#include "os/Errors.h"
#include "os/FileSystem.h"

#include <cerrno>

namespace nimbra::test {
namespace {

using os::Failure;

constexpr Failure kEveryKind[] = {Failure::FileNotFound,   Failure::PathNotFound,   Failure::TooManyOpenFiles,
                                  Failure::AccessDenied,   Failure::ReadPastEnd,    Failure::DiskFull,
                                  Failure::ReadOnlyMedium, Failure::NameNotAllowed, Failure::FileTooLarge,
                                  Failure::NameTooLong,    Failure::InputOutput,    Failure::FileExists,
                                  Failure::InUse,          Failure::CrossDevice};

// Fault injection and the core's own refusals stand on this: the code made for a kind is
// of that kind and of no other.
TEST(ErrorsTest, ThePlatformCodeOfAKindBelongsToThatKindAlone)
{
    for (Failure kind : kEveryKind) {
        const std::error_code code = os::platformError(kind);
        for (Failure other : kEveryKind)
            EXPECT_EQ(code == other, other == kind) << code << " against " << static_cast<int>(other);
    }
}

#ifndef _WIN32
// The errno values of one kind; the Windows layer's table is its own.
TEST(ErrorsTest, SeveralErrnoValuesShareAKind)
{
    const struct {
        int value;
        Failure kind;
    } cases[] = {
        {ENOSPC, Failure::DiskFull},         {EDQUOT, Failure::DiskFull},         {EACCES, Failure::AccessDenied},
        {EPERM, Failure::AccessDenied},      {EISDIR, Failure::AccessDenied},     {ENOTDIR, Failure::PathNotFound},
        {ELOOP, Failure::PathNotFound},      {EINVAL, Failure::NameNotAllowed},   {EILSEQ, Failure::NameNotAllowed},
        {EMFILE, Failure::TooManyOpenFiles}, {ENFILE, Failure::TooManyOpenFiles}, {EBUSY, Failure::InUse},
        {ETXTBSY, Failure::InUse},           {EXDEV, Failure::CrossDevice},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::error_code(c.value, std::system_category()), c.kind) << c.value;
        // The portable codes of the standard library are errno values too.
        EXPECT_EQ(std::error_code(c.value, std::generic_category()), c.kind) << c.value;
    }
    // A number means nothing without its category: ENOSPC's number elsewhere is no full disk.
    EXPECT_NE(std::error_code(ENOSPC, std::iostream_category()), Failure::DiskFull);
}
#endif

// The system's own code comes through as the kind the messages know, and a call that
// succeeds leaves no earlier code behind.
TEST(ErrorsTest, TheNativeFileSystemReportsTheSystemsCodeAndClearsItOnSuccess)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    const std::string file = (tmp.path() / "a.txt").string();
    std::ofstream(file) << "a";
    std::error_code error;

    EXPECT_EQ(native->openRead((tmp.path() / "missing").string(), error), nullptr);
#ifndef _WIN32
    EXPECT_EQ(error, std::error_code(ENOENT, std::system_category()));
#endif
    EXPECT_EQ(error, Failure::FileNotFound);
    EXPECT_FALSE(native->makeFolder(file + "/sub", error));
    EXPECT_EQ(error, Failure::PathNotFound);
    auto reader = native->openRead(file, error);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(error);
    error = os::platformError(Failure::InputOutput);
    char byte = 0;
    EXPECT_EQ(reader->read(&byte, 1, error), 1);
    EXPECT_FALSE(error);

    auto folder = native->openFolder(tmp.path().string(), error);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->createNew("a.txt", 0644, error), nullptr);
    EXPECT_EQ(error, Failure::FileExists);
    EXPECT_FALSE(folder->remove("missing", error));
    EXPECT_EQ(error, Failure::FileNotFound);
    // A name that holds no leftover is no failure.
    EXPECT_FALSE(folder->removeStaleFile(".", error));
    EXPECT_FALSE(error);
}

// A new file put in place in another folder of its file system moves there; into another
// file system it fails as a crossing, which the caller answers another way.
TEST(ErrorsTest, APlacementIntoAnotherFolderCannotCrossAMount)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    std::ofstream((tmp.path() / "from.txt").string()) << "new";
    fs::create_directories(tmp.path() / "into");
    std::error_code error;
    auto folder = native->openFolder(tmp.path().string(), error);
    auto into = native->openFolder((tmp.path() / "into").string(), error);
    ASSERT_TRUE(folder && into) << error.message();
    bool stays = false;
    EXPECT_TRUE(folder->placeNew("from.txt", *into, "to.txt", stays, error)) << error.message();
    EXPECT_EQ(readFile(tmp.path() / "into/to.txt"), "new");
    EXPECT_FALSE(fs::exists(tmp.path() / "from.txt"));

#ifndef _WIN32  // Windows has no second file system here to cross into
    // /dev/shm is a memory file system wherever the temporary folder is on a disk.
    const fs::path other = "/dev/shm";
    if (!fs::is_directory(other)
        || native->status(other.string(), error).id.device == native->status(tmp.path().string(), error).id.device)
        GTEST_SKIP() << "/dev/shm is missing or on the temporary folder's file system";
    auto across = native->openFolder(other.string(), error);
    ASSERT_TRUE(across) << error.message();
    EXPECT_FALSE(into->placeNew("to.txt", *across, "nimbra-crossing-test.txt", stays, error));
    EXPECT_EQ(error, Failure::CrossDevice);
    EXPECT_EQ(readFile(tmp.path() / "into/to.txt"), "new");
#endif
}

}  // namespace
}  // namespace nimbra::test
