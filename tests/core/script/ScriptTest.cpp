/*
 * Checks how a job script is turned into settings and steps. ScriptReader splits the bytes into
 * lines, parseScriptLine writes one job line into CopySettings and RunState, and nextScriptJob
 * walks the lines, showing pauses through the Ui, until it reaches a job or the end. The tests
 * feed literal script text and look at the settings, the run mode and the recorded boxes
 * afterwards. Settings outlive a line, so many cases first plant old values to tell a field that
 * was written from one that was left alone. ScriptJobTest runs whole jobs on real folders.
 */
#include "support/FolderPairTest.h"

#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/common/RunState.h"
#include "core/run/CopyRun.h"
#include "core/script/Script.h"
#include "os/Clock.h"
#include "os/Errors.h"
#include "support/FaultyFileSystem.h"

#include <map>

namespace nimbra::test {
namespace {

// The end is tested before each read, so an empty text gives no lines at all rather than one empty
// line.
std::vector<std::string> linesOf(const std::string& bytes)
{
    ScriptReader reader(bytes);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

// The fields of a job line up to and including the date switch, all switches off.
const std::string kPlainHead = R"(1,"/s/","/d/",0,0,0,0,0,0,0,0,)";

// The settings, run state, recorded boxes and clock are shared by all calls within one test, so a
// second parse() sees what the first one left behind. Tests that loop over cases have to reset
// whatever they compare.
class ScriptTest : public ::testing::Test {
protected:
    void parse(const std::string& line) { parseScriptLine(line, settings, state, clock); }
    ScriptStep next(ScriptReader& reader) { return nextScriptJob(reader, settings, state, ui, clock); }

    // Numbers start at 1 while the field index starts at 0: with the prefix "old",
    // extensionField(0) holds "old1" and extensionField(9) holds "old10".
    void fillExtensions(const std::string& prefix)
    {
        for (int i = 0; i < kExtensionCount; ++i)
            settings.setText(extensionField(i), prefix + std::to_string(i + 1));
    }
    std::vector<std::string> extensions() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < kExtensionCount; ++i)
            texts.push_back(settings.text(extensionField(i)));
        return texts;
    }
    std::vector<std::string> day() const
    {
        return {settings.text(TextField::SetDateY), settings.text(TextField::SetDateM),
                settings.text(TextField::SetDateD)};
    }

    CopySettings settings;
    RunState state;
    RecordingUi ui;
    // A job line whose day field is the word date takes this day, which the tests expect as
    // "2007", "03" and "09".
    FixedClock clock = march9th2007();
};

// The maps name only what is compared after the line was parsed; copiedBefore is the state of
// Switch::Copied going in, because not every line sets that switch.
struct ExampleLine {
    std::string line;
    bool copiedBefore;
    RunMode runMode;
    std::map<Switch, bool> switches;
    std::map<TextField, std::string> texts;
};

TEST_F(ScriptTest, ExampleJobLinesSetWhatTheyName)
{
    // The first line leaves the log name, the day and the extensions unset, so the old ones are
    // expected back. The second gives all of them, with a day written out and three extensions,
    // and the third takes its day from the clock. The first extension loses its leading character,
    // so ".txt" becomes "txt", while the later ones keep their dot.
    const std::vector<ExampleLine> examples = {
        {R"(1,"C:\Data\","D:\Backup\",1,1,1,0,0,0,0,0,0)",
         false,
         RunMode{1},
         {{Switch::NewFileCopy, true},
          {Switch::SubDirCopy, true},
          {Switch::CreateSubDir, true},
          {Switch::CopyCheck, false},
          {Switch::OWCheck, false},
          {Switch::LogFileCreate, false},
          {Switch::LogFileNameSet, false},
          {Switch::SetDateCheck, false},
          {Switch::ExtCheck, false},
          {Switch::Copied, false}},
         {{TextField::SourceFolder, R"(C:\Data\)"},
          {TextField::DestFolder, R"(D:\Backup\)"},
          {TextField::LogFileName, "old.log"},
          {TextField::SetDateY, "1999"},
          {TextField::SetDateM, "12"},
          {TextField::SetDateD, "31"},
          {TextField::SetExt01, "old1"},
          {TextField::SetExt10, "old10"}}},
        {R"(0,"C:\Work\","E:\Work\",0,1,0,0,0,1,1,"C:\Logs\copy.log",1,2004/05/06,1,1,".txt",".doc",".xls")",
         false,
         RunMode{0},
         {{Switch::NewFileCopy, false},
          {Switch::SubDirCopy, true},
          {Switch::CreateSubDir, false},
          {Switch::CopyCheck, false},
          {Switch::OWCheck, false},
          {Switch::LogFileCreate, true},
          {Switch::LogFileNameSet, true},
          {Switch::SetDateCheck, true},
          {Switch::ExtCheck, true},
          {Switch::Copied, true}},
         {{TextField::SourceFolder, R"(C:\Work\)"},
          {TextField::DestFolder, R"(E:\Work\)"},
          {TextField::LogFileName, R"(C:\Logs\copy.log)"},
          {TextField::SetDateY, "2004"},
          {TextField::SetDateM, "05"},
          {TextField::SetDateD, "06"},
          {TextField::SetExt01, "txt"},
          {extensionField(1), ".doc"},
          {extensionField(2), ".xls"},
          {extensionField(3), "old4"},
          {TextField::SetExt10, "old10"}}},
        {R"(1,"D:\Photos\","F:\Photos\",1,1,1,1,1,0,0,1,date,1,2,".tmp",".bak")",
         true,
         RunMode{1},
         {{Switch::NewFileCopy, true},
          {Switch::SubDirCopy, true},
          {Switch::CreateSubDir, true},
          {Switch::CopyCheck, true},
          {Switch::OWCheck, true},
          {Switch::LogFileCreate, false},
          {Switch::LogFileNameSet, false},
          {Switch::SetDateCheck, true},
          {Switch::ExtCheck, true},
          {Switch::Copied, false}},
         {{TextField::SourceFolder, R"(D:\Photos\)"},
          {TextField::DestFolder, R"(F:\Photos\)"},
          {TextField::LogFileName, "old.log"},
          {TextField::SetDateY, "2007"},
          {TextField::SetDateM, "03"},
          {TextField::SetDateD, "09"},
          {TextField::SetExt01, "tmp"},
          {extensionField(1), ".bak"},
          {extensionField(2), "old3"},
          {TextField::SetExt10, "old10"}}},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(example.line);
        // Starting from default settings keeps one example from leaning on the switches of the one
        // before.
        CopySettings fresh;
        settings = fresh;
        // No example line has the run mode 7, so the comparison below only holds if the line
        // itself set the mode.
        state.runMode = RunMode{7};
        // These three start opposite to what is expected, so the line has to change them in either
        // direction.
        for (Switch s : {Switch::CopyCheck, Switch::LogFileCreate, Switch::ExtCheck})
            settings.set(s, !example.switches.at(s));
        settings.set(Switch::Copied, example.copiedBefore);
        // These old texts show up again wherever a line does not name a new value. In the second
        // example the fourth extension is still "old4", since the line gives three.
        settings.setText(TextField::LogFileName, "old.log");
        settings.setText(TextField::SetDateY, "1999");
        settings.setText(TextField::SetDateM, "12");
        settings.setText(TextField::SetDateD, "31");
        fillExtensions("old");

        parse(example.line);

        EXPECT_EQ(state.runMode, example.runMode);
        for (auto [s, on] : example.switches)
            EXPECT_EQ(settings.on(s), on) << "switch " << static_cast<int>(s);
        for (auto& [field, text] : example.texts)
            EXPECT_EQ(settings.text(field), text) << "field " << static_cast<int>(field);
    }
}

TEST_F(ScriptTest, FieldsBeforeAFailingNumberKeepTheirNewValues)
{
    // The field of this switch comes after the x and holds 0. The switch staying on shows that
    // nothing past the failing field was applied.
    settings.set(Switch::LogFileCreate, true);
    // The mode is the first field, so this 5 is already replaced by the line's 1 when the
    // conversion fails.
    state.runMode = RunMode{5};
    try {
        parse(R"(1,"/src/","/dst/",1,1,1,1,x,0,0,0,0)");
        FAIL() << "no conversion error";
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'x' は整数ではありません");
    }
    EXPECT_EQ(state.runMode, RunMode::Interactive);
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/src/");
    EXPECT_EQ(settings.text(TextField::DestFolder), "/dst/");
    for (Switch s : {Switch::NewFileCopy, Switch::SubDirCopy, Switch::CreateSubDir, Switch::CopyCheck})
        EXPECT_TRUE(settings.on(s)) << static_cast<int>(s);
    EXPECT_FALSE(settings.on(Switch::OWCheck));
    EXPECT_TRUE(settings.on(Switch::LogFileCreate));
}

TEST_F(ScriptTest, SwitchesThatChangeRunTheirHandlersUnderTheLockOut)
{
    settings.set(Switch::ScriptFileLoad, true);  // disables the main window's switches
    // This line turns on the first four switches, and the one below turns every switch off again.
    // The two controls must follow both times although script mode is on, and parsing must not end
    // script mode itself.
    parse(R"(1,"/s/","/d/",1,1,1,1,0,0,0,0,0)");
    EXPECT_TRUE(settings.enabled(Control::OWCheck));
    EXPECT_TRUE(settings.enabled(Control::CreateFolder));
    parse(kPlainHead + "0");
    EXPECT_FALSE(settings.enabled(Control::OWCheck));
    EXPECT_FALSE(settings.enabled(Control::CreateFolder));
    EXPECT_TRUE(settings.on(Switch::ScriptFileLoad));
}

// A job line on a real tree, run the way the window and the command line run it.
class ScriptJobTest : public FolderPairTest {
protected:
    // Takes the first three switches of the line as text, in the order new files, subfolders,
    // create subfolders. The remaining six are written as 0, so the job has no overwriting check,
    // log, date or extension filter.
    RunOutcome runLine(const std::string& switches)
    {
        // The script is a real file named in the settings, so the run has to open, read and parse
        // it before it copies anything.
        writeFile(tmp.path() / "jobs.nbs", "0,\"" + src + "\",\"" + dst + "\"," + switches + ",0,0,0,0,0,0\n");
        settings.setText(TextField::ScriptFileName, nativeText(tmp.path() / "jobs.nbs"));
        CopyRun run(session, ui);
        return run.start();
    }
};

// The line's own switches decide, whatever the settings before it and whenever the
// script lock-out came on: after the switches took their states (start-up loads the
// switches, then script mode) or before (an earlier line set them).
TEST_F(ScriptJobTest, CreateSubDirHoldsWheneverTheLineLeavesNewFilesAndSubfoldersOn)
{
    // a.txt needs only the switch for new files. b.txt lies two folders deep in a tree the
    // destination does not have, so it arrives only when all three switches are on.
    writeFile(tmp.path() / "src/a.txt", "a");
    writeFile(tmp.path() / "src/sub/deeper/b.txt", "b");
    const std::pair<std::string, bool> lines[] = {
        {"1,1,1", true}, {"1,1,0", false}, {"0,1,1", false}, {"1,0,1", false}};
    for (const auto& [line, walksNewFolders] : lines) {
        // The three bits of before run through every combination of the earlier switches. With 5,
        // for example, new files and subfolder creation were on and subfolders were off.
        for (int before = 0; before < 8; ++before) {
            for (bool lockFirst : {true, false}) {
                SCOPED_TRACE(line + " after " + std::to_string(before) + (lockFirst ? " locked first" : ""));
                // The destination is emptied for each pass; otherwise a file copied by an earlier
                // pass would satisfy the checks below.
                fs::remove_all(tmp.path() / "dst");
                fs::create_directories(tmp.path() / "dst");
                // Script mode goes off first so that each pass switches it on afresh, either
                // before the three switches are set or after them.
                settings.set(Switch::ScriptFileLoad, false);
                if (lockFirst)
                    settings.set(Switch::ScriptFileLoad, true);
                settings.set(Switch::NewFileCopy, (before & 1) != 0);
                settings.set(Switch::SubDirCopy, (before & 2) != 0);
                settings.set(Switch::CreateSubDir, (before & 4) != 0);
                settings.set(Switch::ScriptFileLoad, true);

                EXPECT_EQ(runLine(line), RunOutcome::Completed);
                EXPECT_EQ(fs::exists(tmp.path() / "dst/sub/deeper/b.txt"), walksNewFolders);
                // The first character of the line is the switch for new files, and a.txt depends
                // on nothing else here.
                EXPECT_EQ(fs::exists(tmp.path() / "dst/a.txt"), line[0] == '1');
            }
        }
    }
}

struct TailCase {
    std::string tail;  // after the date switch
    bool extCheck;
    bool copied;
    std::vector<std::string> extensions;
};

TEST_F(ScriptTest, ExtensionFieldsFromLineTail)
{
    const std::vector<std::string> old = {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10"};
    // Lays the given extensions over the first of the old ten and leaves the rest. It must not be
    // given more than ten, since the copy writes into a vector of that size.
    auto with = [&](std::vector<std::string> front) {
        auto all = old;
        std::copy(front.begin(), front.end(), all.begin());
        return all;
    };
    // The tail is the extension switch, a mode and then the extensions. Mode 1 expects Copied on,
    // mode 2 off, and 3 leaves it as it was. Whatever the first character of the first extension
    // is, it goes: "txt" becomes "xt" and "表示" becomes "示". An eleventh extension is dropped.
    const std::vector<TailCase> cases = {
        {"0", false, true, old},                   // ends after ExtCheck without a comma
        {"0,1,2,\"junk", false, true, old},        // the rest is ignored when off
        {"2,2,\".a\"", true, false, with({"a"})},  // 2 counts as on
        {"1,3,\".a\"", true, true, with({"a"})},   // mode 3 leaves Copied
        {R"(1,2,"txt","doc")", true, false, with({"xt", "doc"})},
        {R"(1,1,".a",".b",".c")", true, true, with({"a", ".b", ".c"})},
        {R"(1,1,".1",".2",".3",".4",".5",".6",".7",".8",".9",".10",".11")",
         true,
         true,
         {"1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9", ".10"}},
        {R"(1,1,".表",".表示")", true, true, with({"表", ".表示"})},
        {R"(1,1,"表示")", true, true, with({"示"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        // The switch starts opposite to the expected state, and Copied starts on, so mode 2 has to
        // turn it off.
        settings.set(Switch::ExtCheck, !c.extCheck);
        settings.set(Switch::Copied, true);
        fillExtensions("o");
        parse(kPlainHead + c.tail);
        EXPECT_EQ(settings.on(Switch::ExtCheck), c.extCheck);
        EXPECT_EQ(settings.on(Switch::Copied), c.copied);
        EXPECT_EQ(extensions(), c.extensions);
    }
}

TEST_F(ScriptTest, DayFieldIsSplitByCharactersOrTakenFromTheClock)
{
    // The day is cut by position: four characters, one skipped, two, one skipped, two. "2004/5/6"
    // therefore gives "2004", then "5/", skips the 6 and has nothing left for the day. Counting
    // goes by characters and not bytes, so full-width digits and 年 each count as one. The word
    // date matches in any case.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"2004/05/06", {"2004", "05", "06"}},
        {"2004/5/6", {"2004", "5/", ""}},
        {"DATE", {"2007", "03", "09"}},
        {"Date", {"2007", "03", "09"}},
        {"２００４年05月06", {"２００４", "05", "06"}},
        {"04", {"04", "", ""}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The date switch is on here, so the day field is present; the extension switch, its mode
        // and one extension follow it.
        parse(R"(1,"/s/","/d/",0,0,0,0,0,0,0,1,)" + text + ",1,1,\".x\"");
        EXPECT_EQ(day(), expected);
        // The fields after the day are read from the right place.
        EXPECT_TRUE(settings.on(Switch::ExtCheck));
        EXPECT_EQ(settings.text(TextField::SetExt01), "x");
    }
}

TEST_F(ScriptTest, LogFileNameIsReadOnlyWhenItsSwitchIsOn)
{
    settings.setText(TextField::LogFileName, "old.log");
    // The name has its own switch, the seventh, which is on while the one for creating a log is
    // off. The name field exists in the line only then, and two further switches follow it.
    parse(R"(1,"/s/","/d/",0,0,0,0,0,0,1,"/logs/表.log",0,0)");
    EXPECT_EQ(settings.text(TextField::LogFileName), "/logs/表.log");
    EXPECT_FALSE(settings.on(Switch::SetDateCheck));
    // With the name switch off the line has no name field, and the earlier name stays in the
    // settings.
    parse(R"(1,"/s/","/d/",0,0,0,0,0,0,0,0,0)");
    EXPECT_EQ(settings.text(TextField::LogFileName), "/logs/表.log");
}

TEST_F(ScriptTest, MissingFieldsRaiseTheConversionErrorOfTheEmptyText)
{
    // kPlainHead ends with the comma before the extension switch, so that number is missing. With
    // "1" added the switch is on but the mode after it is missing.
    for (const std::string& line : {std::string("abc"), std::string("1"), kPlainHead, kPlainHead + "1"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(parse(line), PlatformError);
    }
    try {
        // The loop above already requires this line to throw, so the message check cannot be
        // passed over unnoticed.
        parse(kPlainHead);
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'' は整数ではありません");
    }
}

TEST_F(ScriptTest, ReaderSplitsLinesAtLineFeeds)
{
    // A line feed ends a line and does not start another, so "\n" gives one empty line. Carriage
    // returns vanish wherever they stand, even inside a line. The byte 0x1A ends the text: what
    // precedes it on its line is kept and everything after it is ignored. A leading UTF-8 byte
    // order mark is dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"\n", {""}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\r\nc\r", {"ab", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\nb\x1A\nc\n", {"a", "b"}},
        {"\x1A"
         "a",
         {}},
        {"\xEF\xBB\xBF#表\n", {"#表"}},
        {"#\x95\x5C\r\n", {"#表"}},      // CP932
        {"#\x80\xFF\n", {"#\x80\xFF"}},  // neither: kept as bytes
    };
    for (const auto& [bytes, lines] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(linesOf(bytes), lines);
    }
}

TEST_F(ScriptTest, DestinationsAreThoseOfTheJobLinesInOrder)
{
    // The line starting with x has no number as its mode, so its destination is left out without
    // an error, and the pause does not stop the listing. No Ui or settings are passed in, so the
    // caller's settings are not touched.
    ScriptReader reader(
        "# comment\n"
        "Pause \"Insert the disk\"\n"
        "1,\"/a/\",\"/b/\",0,0,0,0,0,0,0,0,0\n"
        "x,\"/c/\",\"/never/\",0,0,0,0,0,0,0,0,0\n"
        "\n"
        "0,\"/e/\",\"/f/\",0,0,0,0,0,0,0,0,0\n");
    EXPECT_EQ(scriptDestinations(reader, clock), (std::vector<std::string>{"/b/", "/f/"}));
}

TEST_F(ScriptTest, LineLoopSkipsCommentsEmptyAndPLinesAndStopsAtJobs)
{
    // The last job stands after the byte 0x1A and must never be reached. The literal is split
    // there because a hex escape takes every hex digit that follows, and the 4 would become part
    // of it.
    ScriptReader reader(
        "# comment\r\n"
        "\r\n"
        "\n"
        "print this\n"
        "p\n"
        "Pause \"Insert 表\"\r\n"
        "PAUSE\n"
        "1,\"/a/\",\"/b/\",0,0,0,0,0,0,0,0,0\r\n"
        "# between\n"
        " 2,\"/c\r/\",\"/d/\",0,0,0,0,0,0,0,0,0\n"
        "3,\"/e/\",\"/f/\",0,0,0,0,0,0,0,0,0"
        "\x1A"
        "4,\"/g/\",\"/h/\",0,0,0,0,0,0,0,0,0\n");

    ASSERT_EQ(next(reader), ScriptStep::Job);
    // "PAUSE" has no quoted message, so its own text is shown without its last character. The
    // other lines beginning with p show no box.
    EXPECT_EQ(ui.boxTexts(), (std::vector<std::string>{"Insert 表", "PAUS"}));
    EXPECT_EQ(ui.sounds, (std::vector<Sound>{Sound::Default, Sound::Default}));
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::Confirmation);
    EXPECT_EQ(ui.boxes[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(state.runMode, RunMode::Interactive);
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/a/");

    ASSERT_EQ(next(reader), ScriptStep::Job);
    // The space before the 2 does not hinder the number, and the carriage return inside the folder
    // name is gone.
    EXPECT_EQ(state.runMode, RunMode{2});
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/c/");

    ASSERT_EQ(next(reader), ScriptStep::Job);
    EXPECT_EQ(state.runMode, RunMode{3});
    EXPECT_EQ(next(reader), ScriptStep::End);
    // Reaching the end leaves the mode of the last job in place.
    EXPECT_EQ(state.runMode, RunMode{3});
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(ScriptTest, CancelAtAPauseEndsBeforeTheNextJob)
{
    ScriptReader reader("pause \"stop?\"\n1,\"/a/\",\"/b/\",0,0,0,0,0,0,0,0,0\n");
    // Without this answer the pause would be followed by the job line, as in the test above.
    ui.answers.push_back(Answer::Cancel);
    EXPECT_EQ(next(reader), ScriptStep::End);
    EXPECT_EQ(ui.boxTexts(), (std::vector<std::string>{"stop?"}));
    // The source folder is still empty, which shows that the job line was not parsed.
    EXPECT_EQ(settings.text(TextField::SourceFolder), "");
}

TEST_F(ScriptTest, PauseMessageKeepsWholeCharacters)
{
    const std::string a300(300, 'a');
    std::string kanji100;
    for (int i = 0; i < 100; ++i)
        kanji100 += "表";
    // The message runs from after the first quote, and its last character is dropped as the
    // closing quote whether it is one or not: an unclosed "abc" becomes "ab", and a quote in the
    // middle stays. The limit of 256 bytes applies before that, so 300 letters give 256 and then
    // 255.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pause \"Insert the backup disk\"", "Insert the backup disk"},
        {"pause", "paus"},
        {"pause \"abc", "ab"},
        {"pause \"\"", ""},
        {"pause \"", ""},
        {"Pause \"表示\"", "表示"},
        {"pause \"" + a300 + "\"", std::string(255, 'a')},
        {"pause \"" + kanji100 + "\"", kanji100.substr(0, 84 * 3)},  // 85 fit in 256 bytes, the last goes
        {"pause \"x\"y\"", "x\"y"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        // The recorder is shared by all cases, so earlier boxes have to go before the texts are
        // compared.
        ui.boxes.clear();
        ScriptReader reader(line);
        // The script holds nothing but the pause, so confirming it leads straight to the end.
        EXPECT_EQ(next(reader), ScriptStep::End);
        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{message});
    }
}

TEST_F(ScriptTest, PLinesThatAreNotPausesAreSkipped)
{
    // The word has to be complete: "Pau" is too short and "pausa" differs in its fifth letter,
    // even though a quoted text follows it.
    ScriptReader reader("p\nPau\npausa \"x\"\nPrint\n");
    EXPECT_EQ(next(reader), ScriptStep::End);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ScriptTest, Cp932ScriptGivesUtf8Folders)
{
    // In CP932 the second byte of 表 is 0x5C, the same value as a backslash, so the folder name
    // must come through as a whole character and not as a path separator.
    ScriptReader reader("# \x95\x5C\r\n1,\"/x/\x95\x5C/\",\"/y/\x8E\xA6/\",0,0,0,0,0,0,0,0,0\r\n");
    ASSERT_EQ(next(reader), ScriptStep::Job);
    EXPECT_EQ(settings.text(TextField::SourceFolder), "/x/表/");
    EXPECT_EQ(settings.text(TextField::DestFolder), "/y/示/");
}

TEST_F(ScriptTest, OpenReadsTheWholeFileOrRaisesTheIoText)
{
    TempDir tmp;
    auto native = os::makeNativeFileSystem();
    // Wraps the real file system, so files are read normally until a fault is set further down.
    os::FaultyFileSystem faulty(*native);
    const auto path = nativeText(tmp.path() / "jobs.nbs");
    // The first line is 200001 bytes long with its leading #, so a reader that stopped after a
    // small block would show up in the size check.
    writeFile(path, "#" + std::string(200000, 'x') + "\n1,\"/a/\",\"/b/\",0,0,0,0,0,0,0,0,0\n");

    auto reader = ScriptReader::open(faulty, path);
    EXPECT_EQ(reader.readLine().size(), 200001u);
    EXPECT_EQ(reader.readLine(), "1,\"/a/\",\"/b/\",0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(reader.atEnd());

    // Returns the message of the error, or a plain marker text if opening succeeds, so a missing
    // error appears as a readable mismatch.
    auto raised = [&](const std::string& p) -> std::string {
        try {
            ScriptReader::open(faulty, p);
        } catch (const PlatformError& e) {
            return e.what();
        }
        return "nothing raised";
    };
    EXPECT_EQ(raised(nativeText(tmp.path() / "missing.nbs")), "ファイルが見つかりません");
    faulty.faults.failure = os::Failure::AccessDenied;
    faulty.faults.failOpenRead = [](const std::string&) { return true; };
    EXPECT_EQ(raised(path), "ファイルへのアクセスが拒否されました");
    // Opening has to work again first; otherwise the next check would meet the open failure and
    // not the one while reading.
    faulty.faults.failOpenRead = nullptr;
    // The file now opens but reading breaks off partway. That must raise an error, since a script
    // cut short would otherwise run with only some of its jobs.
    faulty.faults.readFailsAfter = 100;
    EXPECT_THROW(ScriptReader::open(faulty, path), PlatformError);
}

}  // namespace
}  // namespace nimbra::test
