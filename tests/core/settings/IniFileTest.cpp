#include "support/TempDir.h"

#include "core/common/PlatformError.h"
#include "core/settings/IniFile.h"
#include "support/FaultyFileSystem.h"

namespace nimbra::test {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    IniFileTest() : faulty(*native) { fs::create_directories(path.parent_path()); }

    void store(const std::string& content) { writeFile(path, content); }
    IniFile open() { return IniFile(faulty, nativeText(path)); }

    TempDir tmp;
    std::unique_ptr<os::FileSystem> native = os::makeNativeFileSystem();
    os::FaultyFileSystem faulty;
    fs::path path = tmp.path() / "config/Nimbra/nimbra.ini";
};

struct StoredCase {
    const char* stored;  // the text after "Key=", or nullptr for no key at all
    std::string asText;
    bool asSwitchDefaultOn;
    std::int32_t asIntegerDefault7;
};

TEST_F(IniFileTest, ReadsValuesByTheFileFormatRules)
{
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
        store(c.stored ? std::string("[S]\nKey=") + c.stored + "\n" : "[S]\n");
        IniFile file = open();
        EXPECT_EQ(file.iniReadString("S", "Key", "absent"), c.asText);
        EXPECT_EQ(file.readSwitch("S", "Key", true), c.asSwitchDefaultOn);
        EXPECT_EQ(file.iniReadInteger("S", "Key", 7), c.asIntegerDefault7);
    }
}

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
    EXPECT_EQ(file.iniReadString("Selection", "Key", "absent"), "absent");
    EXPECT_EQ(file.iniReadString("Selection", "line without equals", "absent"), "absent");
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty)
{
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 430);
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    store("[MainFormPos]\nWidth=900\n");
    faulty.faults.failOpenRead = [](const std::string&) { return true; };
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 430);
    faulty.faults.failOpenRead = nullptr;
    faulty.faults.readFailsAfter = 5;
    IniFile unreadable = open();
    EXPECT_EQ(unreadable.iniReadInteger("MainFormPos", "Width", 430), 430);
    // Writing over a file that could not be read would lose its keys.
    EXPECT_THROW(unreadable.iniWriteInteger("MainFormPos", "Top", 1), PlatformError);
    faulty.faults.readFailsAfter = -1;
    EXPECT_EQ(open().iniReadInteger("MainFormPos", "Width", 430), 900);
}

TEST_F(IniFileTest, LinkedFileStaysALink)
{
#ifdef _WIN32
    GTEST_SKIP() << "making links on Windows needs a privilege";
#endif
    const fs::path real = path.parent_path() / "dotfiles" / "nimbra.ini";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << "[Selection]\nCopyCheck=1\n";
    fs::create_symlink(real, path);
    open().writeSwitch("Selection", "CopyCheck", false);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readFile(real), "[Selection]\nCopyCheck=0\n");
}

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
    file.writeSwitch("option", "logfilecreate", true);
    file.iniWriteString("Option", "ScriptFileName", "/s.nbs");
    file.iniWriteInteger("MainFormPos", "Top", -4);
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
    EXPECT_EQ(namesIn(path.parent_path()), std::vector<std::string>{"nimbra.ini"});
}

TEST_F(IniFileTest, WrittenTextsReadBackUnchanged)
{
    const std::vector<std::string> values = {"",        " padded ", "\"quoted\"",  "'single'", "\"",
                                             "'half\"", "a=b;c",    "/home/u/表/", "\t",       "[Section]"};
    {
        IniFile file = open();
        for (std::size_t i = 0; i < values.size(); ++i)
            file.iniWriteString("T", "K" + std::to_string(i), values[i]);
    }
    IniFile again = open();
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.iniReadString("T", "K" + std::to_string(i), "absent"), values[i]) << values[i];
}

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
    const std::vector<Fault> faults = {
        {"create", [](auto& f) { f.failCreate = [](const std::string&) { return true; }; }},
        {"disk full", [](auto& f) { f.writeFailsAfter = 10; }},
        {"rename", [](auto& f) { f.failRename = [](const std::string&) { return true; }; }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        store(before);
        IniFile file = open();
        EXPECT_FALSE(file.readSwitch("Selection", "SubDirCopy", false));
        fault.arm(faulty.faults);
        try {
            file.writeSwitch("Selection", "SubDirCopy", true);
            ADD_FAILURE() << "no error raised";
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), nativeText(path) + " に書き込めません");
        }
        faulty.faults = {};
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(namesIn(path.parent_path()), std::vector<std::string>{"nimbra.ini"});
        // What the file holds and what the program reads stay the same.
        EXPECT_FALSE(file.readSwitch("Selection", "SubDirCopy", false));
    }
}

TEST_F(IniFileTest, UnchangedValueCostsNoWrite)
{
    store("[Selection]\nNewFileCopy = \"1\"\n");
    IniFile file = open();
    faulty.faults.failCreate = [](const std::string&) { return true; };
    EXPECT_NO_THROW(file.writeSwitch("Selection", "NewFileCopy", true));
    EXPECT_THROW(file.writeSwitch("Selection", "NewFileCopy", false), PlatformError);
    EXPECT_EQ(readFile(path), "[Selection]\nNewFileCopy = \"1\"\n");
}

}  // namespace
}  // namespace nimbra::test
