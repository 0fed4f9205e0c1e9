// What only the Windows implementation of the OS layer does.

#include "support/FolderPairTest.h"

#include "core/engine/CopyEngine.h"
#include "os/Clock.h"
#include "os/Errors.h"
#include "os/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace nimbra::test {
namespace {

// The long form of a path, for the standard library's calls past MAX_PATH.
// 表 as UTF-8: a u8"" literal is no char text in C++20.
const std::string kKanji = "\xe8\xa1\xa8";

// The prefix lifts the MAX_PATH limit but also stops Windows from tidying the path, so it must be
// absolute and use backslashes before the prefix goes on: "C:/a/b" becomes "\\?\C:\a\b" here.
fs::path longPath(const fs::path& path) { return fs::path(L"\\\\?\\" + fs::absolute(path).make_preferred().wstring()); }

class Win32LayerTest : public FolderPairTest {
protected:
    // Builds a new engine for each search and expects finishDurably to report nothing, whatever
    // the search itself gave; the caller judges that result.
    EntryResult search()
    {
        CopyEngine engine(settings, state, *native, os::systemClock(), ui, session.worker(), checkpoints, {});
        EntryResult result = engine.searchFolder(src, dst);
        EXPECT_FALSE(engine.finishDurably());
        return result;
    }

    // Null when the folder cannot be opened, so the tests assert on it before use.
    std::unique_ptr<os::Folder> destination() { return native->openFolder(dst, error); }

    // Shared by the calls of a test, so it is checked right after the call it belongs to.
    std::error_code error;
    // Ten years lie between the two times, far more than a file system's rounding could blur.
    const std::int64_t newer = localTime(2020, 6, 1);
    const std::int64_t older = localTime(2010, 6, 1);
    PendingCheckpoints checkpoints{session.worker()};
};

TEST_F(Win32LayerTest, NamesWindowsCannotHoldAreRefused)
{
    auto folder = destination();
    ASSERT_TRUE(folder);
    // Device names count in either case and with an extension; the bytes after "com" are a
    // superscript one, which Windows takes as a port number too. The rest end in a dot or a space,
    // or hold a reserved or control character.
    for (const char* name : {"CON", "aux.txt", "Nul", "com1", "LPT9.log", "com\xc2\xb9", "name.", "name ", "a<b", "a>b",
                             "a:b", "a\"b", "a|b", "a?b", "a*b", "tab\tname"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder->createNew(name, 0644, error));
        EXPECT_EQ(error, os::Failure::NameNotAllowed);
        EXPECT_FALSE(folder->makeFolder(name, 0755, error));
        EXPECT_EQ(error, os::Failure::NameNotAllowed);
        // Staging takes no name and so succeeds; the refusal has to come when the file is linked.
        auto staged = folder->createUnnamed(0644, error);
        ASSERT_TRUE(staged);
        EXPECT_FALSE(folder->linkUnnamed(*staged, name, error));
        EXPECT_EQ(error, os::Failure::NameNotAllowed);
    }
    // Near misses that must pass: "CONSOLE" and "aux_" only begin like a device, and "com10" has
    // one digit too many.
    for (const char* name : {"CONSOLE", "com10", "aux_", ".profile", "a.b.c", "\xe8\xa1\xa8.txt"}) {
        SCOPED_TRACE(name);
        auto writer = folder->createNew(name, 0644, error);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->close(error));
    }
}

TEST_F(Win32LayerTest, StagedFilesVanishUnlessPutInPlace)
{
    auto folder = destination();
    ASSERT_TRUE(folder);
    {
        // Both writers end with this block, neither closed nor linked, and their files must go
        // with them.
        auto unnamed = folder->createUnnamed(0644, error);
        auto named = folder->createNew(".nimbra-0123456789abcdef.part", 0644, error);
        ASSERT_TRUE(unnamed && named);
        EXPECT_EQ(unnamed->write("data", 4, error), 4);
        EXPECT_EQ(named->write("data", 4, error), 4);
        // No other run can take a staged file for a leftover while it is written.
        EXPECT_FALSE(folder->removeStaleFile(".nimbra-0123456789abcdef.part", error));
    }
    EXPECT_TRUE(namesIn(tmp.path() / "dst").empty());

    writeFile(tmp.path() / "dst/taken.txt", "keep");
    auto copy = folder->createUnnamed(0644, error);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->write("copy", 4, error), 4);
    // A refused link must leave the staged copy usable, since the same copy is linked as new.txt
    // next.
    EXPECT_FALSE(folder->linkUnnamed(*copy, "taken.txt", error));
    EXPECT_EQ(error, os::Failure::FileExists);
    EXPECT_TRUE(folder->linkUnnamed(*copy, "new.txt", error));
    EXPECT_TRUE(copy->close(error));
    EXPECT_EQ(readFile(tmp.path() / "dst/new.txt"), "copy");
    EXPECT_EQ(readFile(tmp.path() / "dst/taken.txt"), "keep");

    // A staged file kept for a rename, as a replacement is.
    auto replacement = folder->createNew(".nimbra-00000000000000aa.part", 0444, error);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->write("new", 3, error), 3);
    // Closing makes the named file stay; a writer dropped without it takes its file along, as in
    // the block above.
    EXPECT_TRUE(replacement->close(error));
    EXPECT_TRUE(folder->rename(".nimbra-00000000000000aa.part", "new.txt", error));
    EXPECT_EQ(readFile(tmp.path() / "dst/new.txt"), "new");
    // The read-only mode given at creation comes along with the rename.
    EXPECT_FALSE(folder->status("new.txt", os::Links::DoNotFollow, error).writable());
    EXPECT_EQ(namesIn(tmp.path() / "dst"), (std::vector<std::string>{"new.txt", "taken.txt"}));
}

TEST_F(Win32LayerTest, AShortNameNeverReachesAnotherFilesLongName)
{
    writeFile(tmp.path() / "dst/a long file name.txt", "keep", older);
    wchar_t shortPath[1024] = {};
    const std::wstring longName = longPath(tmp.path() / "dst/a long file name.txt").wstring();
    // The length leaves out the terminator and is 0 on failure. Without short names the long name
    // comes back, which has no '~'.
    const DWORD length = ::GetShortPathNameW(longName.c_str(), shortPath, 1024);
    const std::wstring shortName = fs::path(std::wstring(shortPath, length)).filename().wstring();
    if (length == 0 || shortName.find(L'~') == std::wstring::npos)
        GTEST_SKIP() << "this volume keeps no short names";
    const std::string alias = nativeText(fs::path(shortName));
    auto folder = destination();
    ASSERT_TRUE(folder);
    // Windows itself would open the kept file by this alias; the layer must report it as absent.
    EXPECT_FALSE(folder->status(alias, os::Links::DoNotFollow, error).exists());

    // A source file whose own long name is that short name.
    writeFile(tmp.path() / "src" / shortName, "other", newer);
    // The source is newer, so an alias taken for the kept file would invite an overwrite. The
    // entry must end as not done instead.
    EXPECT_NE(search(), EntryResult::Done);
    EXPECT_EQ(readFile(tmp.path() / "dst/a long file name.txt"), "keep");
    EXPECT_EQ(modifiedOf(tmp.path() / "dst/a long file name.txt"), older);
    EXPECT_EQ(namesIn(tmp.path() / "dst"), std::vector<std::string>{"a long file name.txt"});
}

TEST_F(Win32LayerTest, TreesDeeperThanMaxPathAreCopied)
{
    fs::path deep = tmp.path() / "src";
    std::string relative;
    // Each level adds 40 letters, 3 bytes for the kanji and a separator, so relative alone comes
    // to 12 * 44 = 528 bytes, past 2 * 260.
    for (int level = 0; level < 12; ++level) {
        const std::string part = std::string(40, static_cast<char>('a' + level)) + kKanji;
        deep /= pathOf(part);
        relative += part + kSeparator;
    }
    writeFile(longPath(deep / "deep.txt"), "deep", newer);
    ASSERT_GT(nativeText(deep).size(), 2u * MAX_PATH);

    EXPECT_EQ(search(), EntryResult::Done);
    EXPECT_EQ(state.copyCount, 1);
    // The plain path is given on purpose: the native layer must get past MAX_PATH by itself, while
    // the standard library below needs longPath.
    const os::FileStatus copy = native->status(dst + relative + "deep.txt", error);
    EXPECT_EQ(copy.kind, os::EntryKind::File);
    EXPECT_EQ(copy.modified, newer);
    EXPECT_EQ(readFile(longPath(tmp.path() / "dst" / pathOf(relative) / "deep.txt")), "deep");
}

}  // namespace
}  // namespace nimbra::test
