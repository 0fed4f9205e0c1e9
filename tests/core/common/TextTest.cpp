/*
 * Checks the helpers for letter case, number reading, path parts, the home folder, error box
 * endings and terminal columns. The number readers differ in strictness: parseDecimal takes plain
 * decimal digits with a minus for signed types, while parseInt32 also takes leading blanks, a plus
 * and hexadecimal prefixes. Japanese text and broken bytes appear among the cases because the
 * helpers must neither cut a character nor fail on invalid UTF-8.
 */
#include "support/TempDir.h"

#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra::test {
namespace {

TEST(TextTest, LowerCaseNeverSplitsCharacters)
{
    EXPECT_EQ(lowerCase("ABC.TXT"), "abc.txt");
    // Lower case reaches beyond ASCII: accented and full-width letters change, while 表 has no case
    // and stays.
    EXPECT_EQ(lowerCase("ÄÖÜ"), "äöü");
    EXPECT_EQ(lowerCase("ＡＢＣ表"), "ａｂｃ表");
    // The literal is split so that the A is not read as one more digit of the hexadecimal escape.
    EXPECT_EQ(lowerCase("\xff"
                        "A"),
              "\xff"
              "a");  // invalid bytes pass through
}

// The walk and the folders read ahead ask the same question of a name that may be folded.
TEST(TextTest, AsciiEndsAtTheHighBit)
{
    EXPECT_TRUE(isAscii(""));
    // 0x7F is the last ASCII code and 0x80 the first byte value beyond it.
    EXPECT_TRUE(isAscii("Report \x7f.txt"));
    EXPECT_FALSE(isAscii("caf\xc3\xa9"));
    EXPECT_FALSE(isAscii("a\x80"));
}

// What the program wrote into its own files reads back as written, and nothing else does.
TEST(TextTest, DecimalReadsTheWholeTextOrNothing)
{
    EXPECT_EQ(parseDecimal<std::int64_t>("1767225600"), 1767225600);
    EXPECT_EQ(parseDecimal<std::int64_t>("-5"), -5);
    // The largest 64-bit value is still read; one more, the last text of the list below, gives
    // nothing instead of wrapping round.
    EXPECT_EQ(parseDecimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    for (const char* text : {"", " 5", "5 ", "5x", "+5", "0x10", "18446744073709551616"})
        EXPECT_EQ(parseDecimal<std::uint64_t>(text), std::nullopt) << text;
    // A minus is refused for an unsigned type, not turned into a huge value.
    EXPECT_EQ(parseDecimal<std::uint64_t>("-1"), std::nullopt);
}

TEST(TextTest, PathParts)
{
    // The extension runs from the last dot of the name, with the dot and its case kept. A dot in a
    // folder's name, as in data.old, does not count.
    EXPECT_EQ(extensionOf("/data/Report.Final.TXT", '/'), ".TXT");
    EXPECT_EQ(extensionOf("/data.old/readme", '/'), "");
    EXPECT_EQ(extensionOf("/data/archive.tar.gz", '/'), ".gz");
    // The folder part keeps its closing separator, so folder part and name part joined give the
    // path again.
    EXPECT_EQ(folderPart("/a/表/b.txt", '/'), "/a/表/");
    EXPECT_EQ(namePart("/a/表/b.txt", '/'), "b.txt");
    EXPECT_EQ(withTrailing("/a/表", '/'), "/a/表/");
    EXPECT_EQ(withTrailing("/a/", '/'), "/a/");
    EXPECT_EQ(zeroPadded(5, 2), "05");
    EXPECT_EQ(zeroPadded(2004, 4), "2004");
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(zeroPadded(123, 2), "123");
    EXPECT_EQ(lastCodePoint("ab表"), U'表');
    EXPECT_EQ(lastCodePoint(""), U'\0');
}

TEST(TextTest, TildeInATypedFolderIsTheHomeFolder)
{
    // A tilde is replaced only at the start, and only when it stands alone or before a separator.
    // A home of "/" must not double the separator, so "~/a" gives "/a"; with an empty home the
    // text stays as typed.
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
    // Hexadecimal follows $, x or 0x, so $1F is 16 + 15 = 31. Blanks may lead but not trail, a
    // prefix needs digits, and one past the largest value gives nothing.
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
    // Where parseInt32 gives nothing, strToInt throws, quoting the refused text. FAIL is reached
    // only if it returns normally.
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
    // The magnitude of -2147483648 is one more than the largest positive value, so the range check
    // must take the sign into account.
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
    // Text ending in a closing bracket or a period gets nothing added.
    EXPECT_EQ(errorBoxText("I/O エラー (13)"), "I/O エラー (13)");
    EXPECT_EQ(errorBoxText("'x' は整数ではありません"), "'x' は整数ではありません.");
    EXPECT_EQ(errorBoxText("done."), "done.");
}

TEST(TextTest, TextIsFittedToTerminalColumnsBetweenCharacters)
{
    struct Case {
        const char* text;
        std::size_t columns;
        const char* fitted;
    };
    // Text is cut at its front, behind an ellipsis of one column, so a file name keeps its
    // extension. 報告書.txt takes 3 * 2 + 4 = 10 columns; in 9, the ellipsis leaves 8, just enough
    // for 告書.txt.
    for (const Case& c : {
             Case{"report.txt", 10, "report.txt"}, Case{"report.txt", 7, "…rt.txt"},
             Case{"報告書.txt", 10, "報告書.txt"}, Case{"報告書.txt", 9, "…告書.txt"},
             Case{"報告書.txt", 8, "…書.txt"},  // a wide character that does not fit is left out whole
             Case{"ｱｲｳｴｵ", 4, "…ｳｴｵ"},          // half-width katakana take one column
             Case{"abc", 0, ""},
             Case{"a\xff"
                  "bc",
                  3, "…bc"},  // a stray byte is one column of its own
         }) {
        EXPECT_EQ(fitColumns(c.text, c.columns), c.fitted) << c.text << " in " << c.columns;
        // An upper bound, not equality: fitted to 8 columns, the wide name takes only 1 + 2 + 4 =
        // 7.
        EXPECT_LE(terminalColumns(fitColumns(c.text, c.columns)), c.columns);
        // Valid text must stay valid after the cut; text already broken is exempt, as its stray
        // bytes may be kept.
        EXPECT_TRUE(isValidUtf8(fitColumns(c.text, c.columns)) || !isValidUtf8(c.text));
    }
    EXPECT_EQ(terminalColumns("表a"), 3u);
}

}  // namespace
}  // namespace nimbra::test
