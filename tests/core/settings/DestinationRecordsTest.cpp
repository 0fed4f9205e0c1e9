#include "support/TempDir.h"

#include "core/settings/DestinationRecords.h"
#include "os/Errors.h"
#include "os/FileSystem.h"
#include "support/FaultyFileSystem.h"

#include <optional>

namespace nimbra::test {
namespace {

using namespace std::string_literals;

// Whatever bytes a path or a value holds, its line stays one line of tab-separated fields
// and reads back as it was.
TEST(DestinationRecordsTest, AnyByteOfAPathOrValueSurvivesItsLine)
{
    const std::vector<std::string> texts = {
        "/media/usb/Photos/",
        "C:\\Backup\\",
        "/tab\there/new\nline/cr\r/",
        "/back\\slash\\t/",
        "#starts like a comment/",
        "/equals=sign/",
        "/表/写真/",
        "/ctrl\x01\x1b\x7f/",
        "/not utf-8 \xff\xfe/",
        "\\x41",
    };
    for (const std::string& text : texts) {
        const DestinationRecord record{text, {{"volume", text}, {"type", "ext4"}, {"later-field", ""}}};
        const std::string line = destinationLine(record);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        const auto read = parseDestinationLine(line);
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->destination, text);
        EXPECT_EQ(read->fields, record.fields);
    }
    // Written on Windows, the line's own carriage return is no part of its last value.
    const auto crlf = parseDestinationLine("/d/\tvolume=x\r");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(*crlf->field("volume"), "x");
}

TEST(DestinationRecordsTest, LinesOfAnotherFormAreNone)
{
    for (const char* line : {
             "",
             "# a comment\tvolume=x",
             "\tvolume=x",        // no destination
             "/d/\tvolume",       // a field without its "="
             "/d/\t=x",           // a field without a name
             "/d/\tvol ume=x",    // a name no version writes
             "/d/\tvolume=x\t",   // an empty field
             "/d/\\q\tvolume=x",  // an unknown escape
             "/d/\tvolume=\\x4",  // a cut-off byte
             "/d/\tvolume=x\\",   // a backslash at the end
             "/d/",               // no field
             "some other file's text",
         })
        EXPECT_FALSE(parseDestinationLine(line)) << line;
}

struct CompletionCase {
    const char* line;
    std::optional<Completion> completion;
};

// What a line gives as its completion, whichever version wrote it.
TEST(DestinationRecordsTest, CompletionReadsFromLinesOfEveryVersion)
{
    const std::vector<CompletionCase> cases = {
        {"/d/\tvolume=uuid:1\ttype=vfat", std::nullopt},  // before completions were kept
        {"/d/\tcompleted=1767441857\thow=done\tcopied=12\tup-to-date=340\tfailed=0\tkept=3",
         Completion{1767441857, 12, 0, 3, 340, false}},
        {"/d/\tcompleted=-5\thow=failures\tcopied=1\tfailed=2", Completion{-5, 1, 2, 0, 0, true}},
        // A later version's way of ending is no clean end; its other fields change nothing.
        {"/d/\tcompleted=7\thow=verify-failed\tcopied=18446744073709551615\tsize=9",
         Completion{7, 18446744073709551615u, 0, 0, 0, true}},
        {"/d/\tcompleted=7\tcopied=many\tfailed=-1\tkept=2x", Completion{7, 0, 0, 0, 0, false}},
        {"/d/\tcompleted=\tcopied=1", std::nullopt},
        {"/d/\tcompleted=2026-01-02\tcopied=1", std::nullopt},
        {"/d/\tcompleted=99999999999999999999", std::nullopt},
    };
    for (const CompletionCase& c : cases) {
        const auto record = parseDestinationLine(c.line);
        ASSERT_TRUE(record) << c.line;
        const std::optional<Completion> read = completionOf(*record);
        ASSERT_EQ(read.has_value(), c.completion.has_value()) << c.line;
        if (!read)
            continue;
        EXPECT_EQ(read->utcSeconds, c.completion->utcSeconds) << c.line;
        EXPECT_EQ(read->copied, c.completion->copied) << c.line;
        EXPECT_EQ(read->failed, c.completion->failed) << c.line;
        EXPECT_EQ(read->versionsKept, c.completion->versionsKept) << c.line;
        EXPECT_EQ(read->upToDate, c.completion->upToDate) << c.line;
        EXPECT_EQ(read->withFailures, c.completion->withFailures) << c.line;
    }
}

class DestinationRecordsFileTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::unique_ptr<os::FileSystem> fs = os::makeNativeFileSystem();
    fs::path file = tmp.path() / "state" / "Nimbra" / "destinations.txt";
    DestinationRecords records{*fs, nativeText(file)};
};

TEST_F(DestinationRecordsFileTest, FirstRecordMakesTheFolderAndTheFile)
{
    EXPECT_FALSE(records.find("/d/"));
    std::error_code error;
    ASSERT_TRUE(records.update("/d/", {{"volume", "uuid:1"}, {"type", "vfat"}}, error)) << error.message();
    // No temporary file stays; the lock file does, for the next writer.
    EXPECT_EQ(namesIn(file.parent_path()), (std::vector<std::string>{"destinations.txt", "destinations.txt.lock"}));
    const auto found = records.find("/d/");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fields, (std::vector<DestinationRecord::Field>{{"volume", "uuid:1"}, {"type", "vfat"}}));
    EXPECT_FALSE(records.find("/d"));
    EXPECT_FALSE(records.find("/D/"));
}

// A file edited by hand, half overwritten, or written by a later version: what this version
// cannot read is passed over and kept, and a later version's fields stay with their line.
TEST_F(DestinationRecordsFileTest, ForeignLinesAndFieldsAreKept)
{
    const std::string foreign = "\x00\x01 binary\xff"s + "\n" + "# kept comment\n" + "/other/\tvolume=uuid:o\n"
        + "/d/\tvolume=uuid:old\tlast=2026-01-02\n" + "/d/\tvolume=broken\\\n"
        + "/d/\tvolume=uuid:1\ttype=vfat\tlast=2026-03-04\toutcome=done\n" + "no newline at the end";
    writeFile(file, foreign);
    const auto found = records.find("/d/");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found->field("volume"), "uuid:1") << "the last line of a destination counts";

    std::error_code error;
    ASSERT_TRUE(records.update("/d/", {{"volume", "uuid:2"}, {"type", "ext4"}}, error)) << error.message();
    EXPECT_EQ(readFile(file),
              "\x00\x01 binary\xff"s + "\n" + "# kept comment\n" + "/other/\tvolume=uuid:o\n" + "/d/\tvolume=broken\\\n"
                  + "/d/\tvolume=uuid:2\ttype=ext4\tlast=2026-03-04\toutcome=done\n" + "no newline at the end\n");
    EXPECT_EQ(*records.find("/other/")->field("volume"), "uuid:o");
}

TEST_F(DestinationRecordsFileTest, FileThatCannotBeReadIsNeverWrittenOver)
{
    fs::create_directories(file / "inside");  // there, but no file to read
    EXPECT_FALSE(records.find("/d/"));
    std::error_code error;
    EXPECT_FALSE(records.update("/d/", {{"volume", "uuid:1"}}, error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// A completion written over an older record keeps its disk and a later version's fields,
// and reads back whole; a second one replaces the first.
TEST_F(DestinationRecordsFileTest, CompletionRoundTripsBesideTheFieldsThereWere)
{
    const std::string d = std::string("/d") + kSeparator;
    writeFile(file,
              destinationLine({d, {{"volume", "uuid:1"}, {"type", "vfat"}, {"later", "kept"}}}) + "\n"
                  + "/other/\tvolume=uuid:2\n");
    EXPECT_FALSE(records.lastCompletion(d));
    std::error_code error;
    const Completion first{1767441857, 12, 1, 3, 340, true};
    ASSERT_TRUE(records.update(d, completionFields(first), error)) << error.message();
    ASSERT_TRUE(records.update("/other/", completionFields({5, 1, 0, 0, 0, false}), error)) << error.message();
    const auto found = records.find(d);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found->field("volume"), "uuid:1");
    EXPECT_EQ(*found->field("later"), "kept");
    for (const std::string& folder : {d, std::string("/d")}) {
        const auto read = records.lastCompletion(folder);
        ASSERT_TRUE(read) << folder;
        EXPECT_EQ(read->utcSeconds, first.utcSeconds);
        EXPECT_EQ(read->copied, 12u);
        EXPECT_EQ(read->failed, 1u);
        EXPECT_EQ(read->versionsKept, 3u);
        EXPECT_EQ(read->upToDate, 340u);
        EXPECT_TRUE(read->withFailures);
    }

    ASSERT_TRUE(records.update(d, completionFields({1767441900, 0, 0, 0, 352, false}), error));
    const auto second = records.lastCompletion(d);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->utcSeconds, 1767441900);
    EXPECT_EQ(second->failed, 0u);
    EXPECT_FALSE(second->withFailures);
    const std::vector<DestinationRecord> all = records.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].destination, d);
    EXPECT_EQ(all[1].destination, "/other/");
    EXPECT_FALSE(records.lastCompletion(""));
    EXPECT_FALSE(records.lastCompletion("/nowhere"));
}

// Two programs that end jobs at the same moment (the companion and nimbra-cli) each add
// their record to the file as the other left it: the file is read, changed and replaced
// under the lock beside it.
TEST_F(DestinationRecordsFileTest, RecordsOfTwoWritersAtOnceAreBothKept)
{
    os::FaultyFileSystem faulty(*fs);
    DestinationRecords mine(faulty, nativeText(file));
    std::error_code error;
    ASSERT_TRUE(records.update("/first/", {{"volume", "uuid:1"}}, error)) << error.message();
    faulty.beforeLocking = [&](const std::string&) {
        std::error_code theirs;
        EXPECT_TRUE(DestinationRecords(*fs, nativeText(file)).update("/theirs/", {{"volume", "uuid:t"}}, theirs));
    };
    std::optional<bool> keptOut;
    faulty.beforeRenaming = [&](const std::string&) {
        std::error_code locked;
        keptOut = fs->lockFile(nativeText(file) + ".lock", os::LockWait::DoNotWait, locked) == nullptr
            && locked == os::Failure::InUse;
    };
    ASSERT_TRUE(mine.update("/mine/", {{"volume", "uuid:m"}}, error)) << error.message();
    EXPECT_EQ(keptOut, true) << "the lock is held while the file is replaced";
    for (const char* destination : {"/first/", "/theirs/", "/mine/"})
        EXPECT_TRUE(records.find(destination)) << destination;
}

}  // namespace
}  // namespace nimbra::test
