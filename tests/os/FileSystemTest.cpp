#include "support/TempDir.h"

#include "os/Errors.h"
#include "os/FileSystem.h"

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

    EXPECT_TRUE(folder->placeNew("one.part", *folder, "free.txt", error)) << error.message();
    EXPECT_FALSE(error);
    EXPECT_TRUE(folder->placeNew("two.part", *sub, "free.txt", error)) << error.message();
    EXPECT_EQ(readFile(tmp.path() / "free.txt"), "one");
    EXPECT_EQ(readFile(tmp.path() / "sub/free.txt"), "two");

    writeFile(tmp.path() / "three.part", "three");
    EXPECT_FALSE(folder->placeNew("three.part", *folder, "taken.txt", error));
    EXPECT_EQ(error, Failure::FileExists) << error.message();
    EXPECT_FALSE(folder->placeNew("three.part", *sub, "taken.txt", error));
    EXPECT_EQ(error, Failure::FileExists) << error.message();
    EXPECT_EQ(readFile(tmp.path() / "taken.txt"), "theirs");
    EXPECT_EQ(readFile(tmp.path() / "sub/taken.txt"), "theirs too");
    EXPECT_EQ(readFile(tmp.path() / "three.part"), "three");
}

}  // namespace
}  // namespace nimbra::test
