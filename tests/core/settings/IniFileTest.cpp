/*
 * Checks IniFile, which reads and writes settings as ini text, on real files in a temporary
 * folder. A test stores exact text, opens an object through a file system that counts calls and
 * can be told to fail, then compares the values read or the bytes left on disk. Values are read by
 * section, key and default; a write goes through a lock, a temporary file and a rename. Faults and
 * hooks live in the shared fixture member, so a test that goes on after a failure has to clear
 * them first.
 */
#include "support/TempDir.h"

#include "core/common/PlatformError.h"
#include "core/settings/IniFile.h"
#include "support/FaultyFileSystem.h"

namespace nimbra::test {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so path is ready here. Only the folder is made:
    // the settings file stays absent until a test stores or writes it.
    IniFileTest() : faulty(*native) { fs::create_directories(path.parent_path()); }

    // Writes without going through faulty, so preparing a file neither trips an armed fault nor
    // depends on the class under test.
    void store(const std::string& content) { writeFile(path, content); }
    IniFile open() { return IniFile(faulty, nativeText(path)); }

    // The order of these members matters: path is derived from tmp, and the constructor hands
    // *native to faulty, so tmp and native must come first. Destruction runs in reverse, which
    // leaves the folder in place until the others are gone.
    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    os::FaultyFileSystem faulty;
    fs::path path = tmp.path() / "config/Nimbra/nimbra.ini";
    std::string lockPath = nativeText(path) + ".lock";
};

// No temporary file stays; the lock file does, for the next writer.
const std::vector<std::string> kFileAndItsLock = {"nimbra.ini", "nimbra.ini.lock"};

// One stored text and what it gives when read as string, switch and integer. The defaults passed
// are chosen to be told apart from stored values: no row stores a 7, so a 7 in the last column
// means the text was not taken as a number.
struct StoredCase {
    const char* stored;  // the text after "Key=", or nullptr for no key at all
    std::string asText;
    // The default is on, so false can only come from the stored text: a key that is present but is
    // not "1" reads as off, not as the default.
    bool asSwitchDefaultOn;
    std::int32_t asIntegerDefault7;
};

// Blanks around a value are dropped, then one pair of matching quotes. A switch is on only for
// exactly "1" after that, so "01" is the integer 1 but an off switch.
TEST_F(IniFileTest, ReadsValuesByTheFileFormatRules)
{
    // Hexadecimal takes the prefix 0x, 0X or $, so "$10" is 16, but no sign, so "-0x5" gives the
    // default. Numbers must fit 32 signed bits: 0xFFFFFFFF falls back to 7 instead of wrapping to
    // -1. Mismatched or single quotes stay part of the text.
    const std::vector<StoredCase> cases = {
        {nullptr, "absent", true, 7},
        {"1", "1", true, 1},
        {"0", "0", false, 0},
        {"true", "true", false, 7},
        {"01", "01", false, 1},
        {"", "", false, 7},
        {"  1\t ", "1", true, 1},
        {"\"1\"", "1", true, 1},
        {"'0x5'", "0x5", false, 5},
        {"0x5", "0x5", false, 5},
        {"0X1f", "0X1f", false, 31},
        {"$10", "$10", false, 16},
        {"abc", "abc", false, 7},
        {"x5", "x5", false, 7},
        {"0x", "0x", false, 7},
        {"-", "-", false, 7},
        {"+12", "+12", false, 12},
        {"-4", "-4", false, -4},
        {"-0x5", "-0x5", false, 7},
        {"5abc", "5abc", false, 7},
        {"1 2", "1 2", false, 7},
        {"2147483647", "2147483647", false, 2147483647},
        {"2147483648", "2147483648", false, 7},
        {"-2147483648", "-2147483648", false, -2147483647 - 1},
        {"-2147483649", "-2147483649", false, 7},
        {"0x7FFFFFFF", "0x7FFFFFFF", false, 2147483647},
        {"0xFFFFFFFF", "0xFFFFFFFF", false, 7},
        {"99999999999999999999", "99999999999999999999", false, 7},
        {"\"  a b \"", "  a b ", false, 7},
        {"  a b  ", "a b", false, 7},
        {"\"x'", "\"x'", false, 7},
        {"\"\"x\"\"", "\"x\"", false, 7},
        {"\"", "\"", false, 7},
        {"''", "", false, 7},
        {"a=b", "a=b", false, 7},
        {"C:\\表\\", "C:\\表\\", false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // The absent row still has its section, so what it tests is the missing key alone.
        store(c.stored ? std::string("[S]\nKey=") + c.stored + "\n" : "[S]\n");
        IniFile file = open();
        EXPECT_EQ(file.iniReadString("S", "Key", "absent"), c.asText);
        EXPECT_EQ(file.readSwitch("S", "Key", true), c.asSwitchDefaultOn);
        EXPECT_EQ(file.iniReadInteger("S", "Key", 7), c.asIntegerDefault7);
    }
}

// The text mixes what hand-edited files contain: a byte order mark, blanks inside brackets, words
// after a closing bracket, and a last line without an end. "[Broken" has no closing bracket and so
// opens no section, which leaves Tail in the selection section.
TEST_F(IniFileTest, FindsSectionsAndKeysWithoutRegardToCase)
{
    store(
        "\xEF\xBB\xBF"
        "Key=before any section\r\n"
        "; Key=commented\r\n"
        "[ other ]\r\n"
        "Key=other section\r\n"
        "[sElEcTiOn] trailing words\r\n"
        "  newfilecopy = 0 \r\n"
        "NEWFILECOPY=1\r\n"
        "line without equals\r\n"
        "[Broken\r\n"
        "Tail=in selection still");
    IniFile file = open();
    EXPECT_FALSE(file.readSwitch("Selection", "NewFileCopy", true));  // the first of two wins
    EXPECT_EQ(file.iniReadString("SELECTION", "tail", ""), "in selection still");
    EXPECT_EQ(file.iniReadString("Other", "KEY", ""), "other section");
    // Key occurs before any section, in a comment and in the other section, but not in this one,
    // so the default must come back.
    EXPECT_EQ(file.iniReadString("Selection", "Key", "absent"), "absent");
    EXPECT_EQ(file.iniReadString("Selection", "line without equals", "absent"), "absent");
}

// Covers three ways to get no content: no file, a refused open and a read that breaks off. Reading
// answers all of them with the caller's default, while writing after a failed read must raise.
TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty)
{
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 430);
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    store("[MainFormPos]\nWidth=900\n");
    faulty.faults.failOpenRead = [](const std::string&) { return true; };
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 430);
    // Cleared so that the next object gets past opening and fails in the reading itself.
    faulty.faults.failOpenRead = nullptr;
    faulty.faults.readFailsAfter = 5;
    IniFile unreadable = open();
    EXPECT_EQ(unreadable.iniReadInteger("MainFormPos", "Width", 430), 430);
    // Writing over a file that could not be read would lose its keys.
    EXPECT_THROW(unreadable.iniWriteInteger("MainFormPos", "Top", 1), PlatformError);
    // The value -1 disarms this fault. Reading 900 afterwards shows that the refused write left
    // the old content in place.
    faulty.faults.readFailsAfter = -1;
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 900);
}

// A write ends in a rename, and renaming onto the link's own name would put a plain file in its
// place. The new content has to arrive at the target instead.
TEST_F(IniFileTest, LinkedFileStaysALink)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#endif
    const fs::path real = path.parent_path() / "dotfiles" / "nimbra.ini";
    fs::create_directories(real.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the link is used.
    std::ofstream(real) << "[Selection]\nCopyCheck=1\n";
    fs::create_symlink(real, path);
    open().writeSwitch("Selection", "CopyCheck", false);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readFile(real), "[Selection]\nCopyCheck=0\n");
}

// Four writes through one object cover a changed key, a new key, a new section and a section whose
// last line has no line end. Untouched lines keep their CRLF, and added lines end in LF.
TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEveryOtherByteForByte)
{
    const std::string before =
        "; kept comment\r\n"
        "[Option]\r\n"
        "LogFileCreate = 0 \r\n"
        "Foreign=\"kept\"\r\n"
        "\r\n"
        "; about Extra\r\n"
        "[Extra]\r\n"
        "Unknown=1";
    store(before);
    IniFile file = open();
    // The key is found despite its case and keeps the file's spelling and CRLF. Only the blanks
    // around the equals sign and the value go.
    file.writeSwitch("option", "logfilecreate", true);
    // A new key goes after the last line of its section that is not blank, so the empty line and
    // the comment that introduce the next section stay with it.
    file.iniWriteString("Option", "ScriptFileName", "/s.nbs");
    file.iniWriteInteger("MainFormPos", "Top", -4);
    // By now MainFormPos follows Extra, so this key has to be inserted in the middle, not appended
    // to the file.
    file.iniWriteString("Extra", "Added", "x");
    EXPECT_EQ(readFile(path),
              "; kept comment\r\n"
              "[Option]\r\n"
              "LogFileCreate=1\r\n"
              "Foreign=\"kept\"\r\n"
              "ScriptFileName=/s.nbs\n"
              "\r\n"
              "; about Extra\r\n"
              "[Extra]\r\n"
              "Unknown=1\n"
              "Added=x\n"
              "[MainFormPos]\n"
              "Top=-4\n");
    EXPECT_EQ(namesIn(path.parent_path()), kFileAndItsLock);
}

// Reading trims blanks and removes one pair of quotes, so values such as " padded " or a lone tab
// would come back altered unless writing protects them.
TEST_F(IniFileTest, WrittenTextsReadBackUnchanged)
{
    const std::vector<std::string> values = {"",        " padded ", "\"quoted\"",  "'single'", "\"",
                                             "'half\"", "a=b;c",    "/home/u/表/", "\t",       "[Section]"};
    {
        // The writer ends with this block, and a new object reads the values, so they must come
        // from the file.
        IniFile file = open();
        for (std::size_t i = 0; i < values.size(); ++i)
            file.iniWriteString("T", "K" + std::to_string(i), values[i]);
    }
    IniFile again = open();
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.iniReadString("T", "K" + std::to_string(i), "absent"), values[i]) << values[i];
}

// Each CR and each LF becomes one blank, so "\r\n" leaves two. The text "[Option]" then stays
// inside the value and opens no section.
TEST_F(IniFileTest, LineBreaksInAValueCannotAddLinesToTheFile)
{
    IniFile file = open();
    file.iniWriteString("SourceDir", "01", "/a\n[Option]\r\nScriptFileLoad=1");
    EXPECT_EQ(readFile(path), "[SourceDir]\n01=/a [Option]  ScriptFileLoad=1\n");
    EXPECT_FALSE(open().readSwitch("Option", "ScriptFileLoad", false));
}

TEST_F(IniFileTest, RefusedWriteRaisesAndLeavesTheFileAsItWas)
{
    const std::string before = "[Selection]\nNewFileCopy=1\n";
    struct Fault {
        const char* name;
        std::function<void(os::FaultyFileSystem::Faults&)> arm;
    };
    // The faults strike at successive stages: making the temporary file, filling it, and putting
    // it in place of the settings file.
    const std::vector<Fault> faults = {
        {"create", [](auto& f) { f.failCreate = [](const std::string&) { return true; }; }},
        {"disk full", [](auto& f) { f.writeFailsAfter = 10; }},
        {"rename", [](auto& f) { f.failRename = [](const std::string&) { return true; }; }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        store(before);
        IniFile file = open();
        // Loads the content before the write, so the last check of the round can show that the
        // refused value did not stay in memory.
        EXPECT_FALSE(file.readSwitch("Selection", "SubDirCopy", false));
        fault.arm(faulty.faults);
        try {
            file.writeSwitch("Selection", "SubDirCopy", true);
            ADD_FAILURE() << "no error raised";
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), nativeText(path) + " に書き込めません");
        }
        // Disarmed here so that the fault does not carry over into the next round.
        faulty.faults = {};
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(namesIn(path.parent_path()), kFileAndItsLock);
        // What the file holds and what the program reads stay the same.
        EXPECT_FALSE(file.readSwitch("Selection", "SubDirCopy", false));
    }
}

// What counts is the value as read: the quoted "1" already means on, so writing true leaves even
// its blanks and quotes alone and does not take the lock.
TEST_F(IniFileTest, UnchangedValueCostsNoWrite)
{
    store("[Selection]\nNewFileCopy = \"1\"\n");
    IniFile file = open();
    faulty.faults.failCreate = [](const std::string&) { return true; };
    EXPECT_NO_THROW(file.writeSwitch("Selection", "NewFileCopy", true));
    EXPECT_EQ(faulty.counts.locks, 0);
    // A real change does raise, which proves that the fault was armed while the first write
    // passed.
    EXPECT_THROW(file.writeSwitch("Selection", "NewFileCopy", false), PlatformError);
    EXPECT_EQ(readFile(path), "[Selection]\nNewFileCopy = \"1\"\n");
}

// The arguments of one iniWriteString call, shared by the tests with several writers.
struct Write {
    const char* section;
    const char* key;
    const char* value;
};

// Two objects on one path are two processes in effect (the window and the companion),
// each having read the file before the other wrote.
TEST_F(IniFileTest, TwoWritersOfOneFileKeepEachOthersKeys)
{
    struct Case {
        const char* name;
        std::string before;
        Write first, second;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"keys of one section", "[S]\r\nA=0\r\nB=0\r\n", {"S", "A", "1"}, {"S", "B", "1"}, "[S]\r\nA=1\r\nB=1\r\n"},
        {"a section each",
         "\xEF\xBB\xBF; kept\n",
         {"Companion", "ScheduleKind", "1"},
         {"SourceDir", "01", "/src"},
         "\xEF\xBB\xBF; kept\n[Companion]\nScheduleKind=1\n[SourceDir]\n01=/src\n"},
        // What the second had read is what it writes, but the disk holds another value by then.
        {"one key set back", "[S]\nK=0\n", {"S", "K", "1"}, {"S", "K", "0"}, "[S]\nK=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.before);
        IniFile first = open();
        IniFile second = open();
        // Both objects read here, before either writes, so the second holds content that the first
        // write makes out of date.
        EXPECT_EQ(first.iniReadString(c.first.section, c.first.key, "absent"),
                  second.iniReadString(c.second.section, c.first.key, "absent"));

        first.iniWriteString(c.first.section, c.first.key, c.first.value);
        EXPECT_EQ(second.iniReadString(c.first.section, c.first.key, "absent"), c.first.value);
        // In the last case the second object first read K=0 and now writes 0. Comparing with that
        // old copy would skip the write and leave the first writer's 1.
        second.iniWriteString(c.second.section, c.second.key, c.second.value);
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(first.iniReadString(c.second.section, c.second.key, "absent"), c.second.value);
    }
}

// Reading key after key looks at the file's status, and reads it again only once another
// program has put another file there, changed it or removed it.
TEST_F(IniFileTest, ReadsTheFileAgainOnlyWhenItChanged)
{
    struct Change {
        const char* name;
        std::function<void()> make;
        std::int32_t readsAs;
    };
    // These changes bypass faulty, so they add nothing to its counts. The text changed in place is
    // also shorter than the stored one, 10 characters against 12. After removal the default -1 is
    // read.
    const std::vector<Change> changes = {
        {"replaced", [&] { IniFile(*native, nativeText(path)).iniWriteInteger("S", "K", 2); }, 2},
        {"changed in place", [&] { writeFile(path, "[S]\nK=300\n"); }, 300},
        {"removed", [&] { fs::remove(path); }, -1},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        store("[S]\nK=1\nL=1\n");
        IniFile file = open();
        // Reset after construction, so the single open counted below belongs to the reads, and two
        // keys share it.
        faulty.counts = {};
        EXPECT_EQ(file.iniReadInteger("S", "K", -1), 1);
        EXPECT_EQ(file.iniReadInteger("S", "L", -1), 1);
        EXPECT_EQ(faulty.counts.opens, 1);

        change.make();
        EXPECT_EQ(file.iniReadInteger("S", "K", -1), change.readsAs);
        // The second read must be served from what the first one found, also when that was a
        // missing file: the count stops at 2.
        EXPECT_EQ(file.iniReadInteger("S", "K", -1), change.readsAs);
        EXPECT_EQ(faulty.counts.opens, 2);
    }
}

// A writer that goes first while another is deciding on its write keeps its key; one that
// comes while the other replaces the file is kept out until it has.
TEST_F(IniFileTest, WritersReadAndReplaceTheFileUnderALock)
{
    struct Case {
        Write write;
        std::string after;
    };
    // The writes change a key, add a key and add a section. B=1 in each result is the other
    // writer's change, which must survive.
    const std::vector<Case> cases = {
        {{"S", "A", "1"}, "[S]\nA=1\nB=1\n"},
        {{"S", "C", "1"}, "[S]\nA=0\nB=1\nC=1\n"},
        {{"T", "A", "1"}, "[S]\nA=0\nB=1\n[T]\nA=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.write.section) + "/" + c.write.key);
        store("[S]\nA=0\nB=0\n");
        IniFile file = open();
        EXPECT_EQ(file.iniReadString("S", "B", ""), "0");
        // Runs just before the lock is taken. The inner writer uses native, so it does not set off
        // this hook again.
        faulty.beforeLocking = [&](const std::string&) {
            IniFile(*native, nativeText(path)).writeSwitch("S", "B", true);
        };
        // Stays empty if the rename hook does not run, and the comparison with true then fails as
        // well.
        std::optional<bool> keptOut;
        // Tries the lock without waiting, because the holder is this same thread and a wait could
        // not end.
        faulty.beforeRenaming = [&](const std::string&) {
            std::error_code error;
            keptOut =
                native->lockFile(lockPath, os::LockWait::DoNotWait, error) == nullptr && error == os::Failure::InUse;
        };

        file.iniWriteString(c.write.section, c.write.key, c.write.value);
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(keptOut, true);
        std::error_code error;
        EXPECT_NE(native->lockFile(lockPath, os::LockWait::DoNotWait, error), nullptr) << "the lock stays taken";
        // The rename hook refers to keptOut, which ends with this round, so the hooks are removed
        // before that.
        faulty.beforeLocking = nullptr;
        faulty.beforeRenaming = nullptr;
    }
}

// A file system without locks (some network shares) still takes the settings.
TEST_F(IniFileTest, WriteGoesAheadWhereNoLockCanBeHad)
{
    store("[S]\nA=0\n");
    // Refuses the lock on any path, yet the write has to reach the file and be readable through
    // the same object.
    faulty.faults.failLock = [](const std::string&) { return true; };
    IniFile file = open();
    file.writeSwitch("S", "A", true);
    EXPECT_EQ(readFile(path), "[S]\nA=1\n");
    EXPECT_TRUE(file.readSwitch("S", "A", false));
}

}  // namespace
}  // namespace nimbra::test
