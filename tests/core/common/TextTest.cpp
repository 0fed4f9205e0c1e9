#include "Support.h"

#include "core/common/CopySettings.h"
#include "core/common/FileDate.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/engine/ExtensionFilter.h"
#include "os/Errors.h"
#include "os/FileSystem.h"

#include <cerrno>
#include <thread>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace nimbra::test {
namespace {

TEST(FileDateTest, PacksTheLocalDateInTwoSecondSteps)
{
    auto date = FileDate::fromParts(2004, 5, 6, 9, 8, 7);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->packed, (24u << 25) | (5u << 21) | (6u << 16) | (9u << 11) | (8u << 5) | 3u);
    EXPECT_EQ(date->second(), 6);
    EXPECT_EQ(FileDate::fromParts(2004, 5, 6, 9, 8, 6), date);  // same two-second step
    EXPECT_FALSE(FileDate::fromParts(1979, 12, 31, 23, 59, 59));
    EXPECT_FALSE(FileDate::fromParts(2108, 1, 1, 0, 0, 0));
    EXPECT_TRUE(FileDate::fromParts(2107, 12, 31, 23, 59, 58));
    EXPECT_EQ(FileDate::fromDay(1979, 1, 1), FileDate{});
    // Unsigned: 2044 and later stay newer than earlier dates.
    EXPECT_GT(*FileDate::fromParts(2050, 1, 1, 0, 0, 0), *FileDate::fromParts(2043, 12, 31, 0, 0, 0));
}

TEST(FileDateTest, RoundTripsThroughTheClock)
{
    std::int64_t t = localTime(2004, 5, 6, 9, 8, 8);
    auto date = FileDate::fromTime(t, os::systemClock());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->toTime(os::systemClock()), t);
    EXPECT_FALSE(FileDate::fromTime(localTime(1975, 1, 1), os::systemClock()));
}

TEST(DisplayFormatTest, SizeAndDateTexts)
{
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, " 0"},        {999, " 999"},           {1000, " 1,000"},
        {1234, " 1,234"}, {1234567, " 1,234,567"}, {5368709120LL, " 5,368,709,120"}};
    for (auto [size, text] : sizes)
        EXPECT_EQ(sizeText(size), text);
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 5, 6, 9, 8, 7)), "2004/05/06 9:08:06");
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 5, 6, 0, 0, 0)), "2004/05/06");
    EXPECT_EQ(dateText(*FileDate::fromParts(2004, 12, 31, 23, 0, 0)), "2004/12/31 23:00:00");
}

TEST(TextTest, LowerCaseNeverSplitsCharacters)
{
    EXPECT_EQ(lowerCase("ABC.TXT"), "abc.txt");
    EXPECT_EQ(lowerCase("ÄÖÜ"), "äöü");
    EXPECT_EQ(lowerCase("ＡＢＣ表"), "ａｂｃ表");
    EXPECT_EQ(lowerCase("\xff"
                        "A"),
              "\xff"
              "a");  // invalid bytes pass through
}

TEST(TextTest, PathParts)
{
    EXPECT_EQ(extensionOf("/data/Report.Final.TXT", '/'), ".TXT");
    EXPECT_EQ(extensionOf("/data.old/readme", '/'), "");
    EXPECT_EQ(extensionOf("/data/archive.tar.gz", '/'), ".gz");
    EXPECT_EQ(folderPart("/a/表/b.txt", '/'), "/a/表/");
    EXPECT_EQ(namePart("/a/表/b.txt", '/'), "b.txt");
    EXPECT_EQ(withTrailing("/a/表", '/'), "/a/表/");
    EXPECT_EQ(withTrailing("/a/", '/'), "/a/");
    EXPECT_EQ(zeroPadded(5, 2), "05");
    EXPECT_EQ(zeroPadded(2004, 4), "2004");
    EXPECT_EQ(zeroPadded(123, 2), "123");
    EXPECT_EQ(lastCodePoint("ab表"), U'表');
    EXPECT_EQ(lastCodePoint(""), U'\0');
}

TEST(TextTest, TildeInATypedFolderIsTheHomeFolder)
{
    struct Case {
        const char* typed;
        const char* home;
        const char* expected;
    } cases[] = {
        {"~", "/home/u", "/home/u"},
        {"~/", "/home/u", "/home/u/"},
        {"~/文書/", "/home/u", "/home/u/文書/"},
        {"~/a", "/", "/a"},
        {"~user/a", "/home/u", "~user/a"},
        {"/data/~/a", "/home/u", "/data/~/a"},
        {"a~", "/home/u", "a~"},
        {"~/a", "", "~/a"},
        {"", "/home/u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandHomeFolder(c.typed, '/', c.home), c.expected) << c.typed << " with " << c.home;
}

TEST(TextTest, IntegerConversion)
{
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {{"12", 12},
                                                                         {"  -7", -7},
                                                                         {"+3", 3},
                                                                         {"$1F", 31},
                                                                         {"x1f", 31},
                                                                         {"0x10", 16},
                                                                         {"0X10", 16},
                                                                         {"2147483647", 2147483647},
                                                                         {"-2147483648", INT32_MIN},
                                                                         {"2147483648", std::nullopt},
                                                                         {"", std::nullopt},
                                                                         {"1 ", std::nullopt},
                                                                         {"a", std::nullopt},
                                                                         {"$", std::nullopt},
                                                                         {"1.5", std::nullopt}};
    for (auto& [text, value] : cases)
        EXPECT_EQ(parseInt32(text), value) << text;
    try {
        strToInt("abc");
        FAIL();
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'abc' は整数ではありません");
    }
}

// The settings file's integers: the same scanner without blanks, without a sign before a
// hexadecimal prefix and without the bare "x".
TEST(TextTest, ScanInt32InTheSettingsSyntax)
{
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {{"0x10", 16},
                                                                                    {"$ff", 255},
                                                                                    {"-5", -5},
                                                                                    {"+7", 7},
                                                                                    {"-2147483648", INT32_MIN},
                                                                                    {"2147483648", std::nullopt},
                                                                                    {" 5", std::nullopt},
                                                                                    {"-0x10", std::nullopt},
                                                                                    {"-$10", std::nullopt},
                                                                                    {"x10", std::nullopt},
                                                                                    {"0x", std::nullopt}};
    for (auto& [text, value] : cases)
        EXPECT_EQ(scanInt32(text, {}), value) << text;
}

TEST(TextTest, ErrorBoxTextEndsWithAPeriodAfterLettersDigitsAndJapanese)
{
    EXPECT_EQ(errorBoxText("ファイルが見つかりません"), "ファイルが見つかりません.");
    EXPECT_EQ(errorBoxText("I/O エラー (13)"), "I/O エラー (13)");
    EXPECT_EQ(errorBoxText("'x' は整数ではありません"), "'x' は整数ではありません.");
    EXPECT_EQ(errorBoxText("done."), "done.");
}

using os::Failure;

constexpr Failure kEveryKind[] = {Failure::FileNotFound,   Failure::PathNotFound,   Failure::TooManyOpenFiles,
                                  Failure::AccessDenied,   Failure::ReadPastEnd,    Failure::DiskFull,
                                  Failure::ReadOnlyMedium, Failure::NameNotAllowed, Failure::FileTooLarge,
                                  Failure::NameTooLong,    Failure::InputOutput,    Failure::FileExists,
                                  Failure::InUse};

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
        {ETXTBSY, Failure::InUse},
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

TEST(ErrorsTest, EachKindHasItsTextAndAnyOtherCodeShowsItsNumber)
{
#ifndef _WIN32
    EXPECT_EQ(ioErrorText(std::error_code(EDQUOT, std::system_category())), "ディスクがいっぱいです");
    EXPECT_EQ(ioErrorText(std::error_code(EISDIR, std::system_category())), "ファイルへのアクセスが拒否されました");
#endif
    EXPECT_EQ(ioErrorText(os::platformError(Failure::DiskFull)), "ディスクがいっぱいです");
    EXPECT_EQ(ioErrorText(os::platformError(Failure::ReadPastEnd)), "ファイルの末尾以降を読み込みました");
    EXPECT_EQ(ioErrorText(std::error_code(12345, std::system_category())), "I/O エラー (12345)");
}

TEST(CopySettingsTest, HandlersRunOnChangesOnly)
{
    CopySettings s;
    int notified = 0;
    s.subscribe([&](const SettingsChange&) { ++notified; });
    s.set(Switch::NewFileCopy, false);  // same state: nothing
    EXPECT_EQ(notified, 0);
    s.set(Switch::CreateSubDir, true);
    s.set(Switch::NewFileCopy, true);
    EXPECT_FALSE(s.enabled(Control::CreateFolder));  // SubDirCopy still off
    EXPECT_FALSE(s.createSubDirInEffect());
    s.set(Switch::SubDirCopy, true);
    EXPECT_TRUE(s.createSubDirInEffect());
    s.set(Switch::SubDirCopy, false);
    EXPECT_TRUE(s.on(Switch::CreateSubDir));  // checked state kept while unavailable
    EXPECT_FALSE(s.createSubDirInEffect());

    s.set(Switch::CopyCheck, true);
    EXPECT_TRUE(s.enabled(Control::OWCheck));
    s.set(Switch::CopyCheck, false);
    EXPECT_FALSE(s.enabled(Control::OWCheck));
}

TEST(CopySettingsTest, ScriptModeLocksAndUnlocksTheMainControls)
{
    CopySettings s;
    s.set(Switch::NewFileCopy, true);
    s.updateOptionControls();
    s.set(Switch::ScriptFileLoad, true);
    EXPECT_EQ(s.text(TextField::MainLabel), "ｽｸﾘﾌﾟﾄが設定されています。");
    for (Control c : {Control::SourceBox, Control::DestBox, Control::NewFile, Control::CreateFolder,
                      Control::StopButton, Control::MainPanel, Control::LogCheck, Control::ExtGroup})
        EXPECT_FALSE(s.enabled(c));
    EXPECT_TRUE(s.enabled(Control::ScriptFile));
    s.set(Switch::ScriptFileLoad, false);
    EXPECT_EQ(s.text(TextField::MainLabel), "ｺﾋﾟｰしたいﾌｫﾙﾀﾞを指定してください。");
    // Unlocking enables everything, whatever the dependent rules would give.
    EXPECT_TRUE(s.enabled(Control::CreateFolder));
    EXPECT_TRUE(s.enabled(Control::OWCheck));
    EXPECT_TRUE(s.enabled(Control::StopButton));
    EXPECT_FALSE(s.enabled(Control::ScriptFile));
}

struct ExtensionCase {
    bool copied;
    std::vector<std::pair<int, std::string>> boxes;  // box index, text
    std::vector<std::pair<std::string, bool>> files;
};

TEST(ExtensionFilterTest, Table)
{
    const ExtensionCase cases[] = {
        {true, {{0, "txt"}, {4, ".doc"}}, {{"a.TXT", true}, {"b.doc", true}, {"c.xls", false}, {"noext", false}}},
        {false, {{0, "txt"}, {4, ".doc"}}, {{"a.TXT", false}, {"b.doc", false}, {"c.xls", true}, {"noext", true}}},
        {true, {{0, ".txt"}, {9, ".doc"}}, {{"a.txt", true}}},
        {true, {}, {{"a.txt", false}}},
        {false, {}, {{"a.txt", false}}},
        {true, {{0, "tar.gz"}}, {{"archive.tar.gz", false}}},
        // Blanks around a listed extension and a leading "*." are how people write them.
        {true, {{0, " txt "}}, {{"a.txt", true}, {"a. txt", false}}},
        {true, {{0, "*.TXT"}, {1, "*"}, {2, "  "}}, {{"a.txt", true}, {"b.doc", false}, {"noext", false}}},
        {false, {{0, "*"}, {1, " "}}, {{"a.txt", false}}},
        {false, {{0, "txt"}, {1, "txt"}}, {{"a.txt", false}, {"a.doc", true}}},
        {true, {{0, ".JPG"}}, {{"photo.jpg", true}}},
        {true, {{0, ".ｔｘｔ"}}, {{"a.ＴＸＴ", true}}},
    };
    for (const auto& c : cases) {
        CopySettings s;
        s.set(Switch::Copied, c.copied);
        for (auto& [box, text] : c.boxes)
            s.setText(extensionField(box), text);
        for (auto& [name, expected] : c.files)
            EXPECT_EQ(checkExtension(s, "/data.d/" + name, '/'), expected) << name << " copied=" << c.copied;
    }
}

}  // namespace
}  // namespace nimbra::test

namespace nimbra::test {
namespace {

TEST(ClockTest, LocalTimesAgreeWithTheSystemAcrossTheYear)
{
    // Every 7 hours 13 minutes over two years, across both daylight-saving changes where
    // the zone has them; each time twice, the second one from the remembered offset.
    os::Clock& clock = os::systemClock();
    for (std::int64_t t = localTime(2023, 1, 1); t < localTime(2025, 1, 1); t += 7 * 3600 + 13 * 60 + 1) {
        for (int pass = 0; pass < 2; ++pass) {
            os::LocalTime got = clock.toLocal(t);
            std::time_t raw = static_cast<std::time_t>(t);
            std::tm expected{};
#ifdef _WIN32
            ::localtime_s(&expected, &raw);
#else
            ::localtime_r(&raw, &expected);
#endif
            ASSERT_EQ(got.year, expected.tm_year + 1900);
            ASSERT_EQ(got.month, expected.tm_mon + 1);
            ASSERT_EQ(got.day, expected.tm_mday);
            ASSERT_EQ(got.hour, expected.tm_hour);
            ASSERT_EQ(got.minute, expected.tm_min);
            ASSERT_EQ(got.second, expected.tm_sec);
        }
    }
}

}  // namespace
}  // namespace nimbra::test
