/*
 * Checks the table of texts in two languages and what is built from it: filled-in messages, error
 * texts, the boxes a notice turns into, and the choice of language from a locale name or from the
 * environment. The language in force is one setting shared by the whole program. Tests that
 * compare finished texts expect it to be Japanese when they begin, so a test that changes it has
 * to put it back, through EnglishScope or by hand.
 */
#include "support/TempDir.h"

#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/common/UiPort.h"
#include "core/texts/Catalogue.h"
#include "core/texts/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace nimbra::test {
namespace {

// Collects %1 to %9 as a multiset, so that order may differ between the languages but the number
// of uses may not: "%2 %1 %1" gives {%1, %1, %2}. The bound is written as i + 1 < size() because
// size() - 1 would wrap round on an empty text; it also leaves out a lone % at the end.
std::multiset<std::string> placeholders(const std::string& text)
{
    std::multiset<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.insert(text.substr(i, 2));
    return found;
}

// English for the scope, Japanese again after it whatever the test did.
class EnglishScope {
public:
    EnglishScope() { texts::setLanguage(Language::English); }
    ~EnglishScope() { texts::setLanguage(Language::Japanese); }
};

TEST(TextsTest, EveryTextHasBothFormsWithTheSameArguments)
{
    int row = 0;
    for (const texts::Entry& entry : texts::catalogue()) {
        SCOPED_TRACE(row);
        // An id's number has to be the index of its row. An entry put into the table at another
        // place than in the enumeration fails here from that row on, and the trace gives the row.
        EXPECT_EQ(static_cast<int>(entry.id), row++);
        EXPECT_STRNE(entry.japanese, "");
        EXPECT_STRNE(entry.english, "");
        EXPECT_EQ(placeholders(entry.japanese), placeholders(entry.english));
    }
}

TEST(TextsTest, JapaneseForJapaneseAndPlainLocalesEnglishForAnyOther)
{
    struct Case {
        const char* locale;
        Language language;
    };
    // The lists with colons show that a language without texts is passed over and does not end the
    // search: "de" alone gives English, yet "de:ja" gives Japanese. A list with no name in it,
    // ":", counts as a plain locale.
    for (const Case& c :
         {Case{"en_US.UTF-8", Language::English}, Case{"en", Language::English}, Case{"en_GB", Language::English},
          Case{"en@quot", Language::English}, Case{"ja_JP.UTF-8", Language::Japanese},
          Case{"C.UTF-8", Language::Japanese}, Case{"C", Language::Japanese}, Case{"", Language::Japanese},
          Case{"POSIX", Language::Japanese}, Case{"ja", Language::Japanese}, Case{"ja-JP", Language::Japanese},
          Case{"eng", Language::English}, Case{"de_DE.UTF-8", Language::English}, Case{"fr_FR", Language::English},
          Case{"de:en", Language::English}, Case{"de:ja", Language::Japanese}, Case{"ja:en", Language::Japanese},
          Case{"de", Language::English}, Case{":", Language::Japanese}})
        EXPECT_EQ(texts::languageOfLocale(c.locale), c.language) << c.locale;
}

TEST(TextsTest, ArgumentsTakeTheirPlacesInEitherLanguage)
{
    EXPECT_EQ(texts::format(texts::Id::FolderUnreadable, {"/a/", "x"}), "フォルダ[/a/]が読めません: x");
    EXPECT_EQ(captionOf(BoxKind::Warning), "警告");
    EXPECT_EQ(texts::boxOf(BoxKind::Confirmation, "", Buttons::YesNo).textOf(Answer::Yes), "はい(&Y)");
    // Declared halfway on purpose: the checks above see Japanese, those below English until the
    // test ends.
    EnglishScope english;
    EXPECT_EQ(texts::format(texts::Id::FolderUnreadable, {"/a/", "x"}), "Cannot read the folder [/a/]: x");
    // The fourth argument is empty and leaves no trace in the line, not even a space at its end.
    EXPECT_EQ(texts::format(texts::Id::CliSummary, {"3 files", "1 KiB", "0:02", ""}), "Copied 3 files, 1 KiB in 0:02");
    EXPECT_EQ(captionOf(BoxKind::Warning), "Warning");
    // An error without a text of its own falls back to its number. The number is taken from the
    // code itself, since it differs between platforms.
    const auto unknown = std::make_error_code(std::errc::directory_not_empty);
    EXPECT_EQ(ioErrorText(unknown), "I/O error (" + std::to_string(unknown.value()) + ")");
    try {
        // Has to throw; if it returns, FAIL() ends the test. The message is in English because the
        // scope above still holds.
        strToInt("abc");
        FAIL();
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not an integer");
    }
}

// Both front ends show a notice from its box alone: which button accepts and which
// declines (Escape, the close box, a box no one may answer) is the box's to say.
TEST(TextsTest, ANoticesBoxCarriesItsWordsButtonsAndSound)
{
    struct Case {
        Notice notice;
        BoxKind kind;
        std::string caption;
        std::vector<std::string> row;
        Answer accepted;
        Answer declined;
        std::optional<Sound> sound;
    };
    // With a single button, accepting and declining are the same answer. With two they differ, and
    // the second button is the one that declines.
    for (const Case& c : {
             Case{{texts::Id::SourceMissing}, BoxKind::Warning, "警告", {"OK"}, Answer::Ok, Answer::Ok, Sound::Warning},
             Case{{texts::Id::StartQuestion},
                  BoxKind::Confirmation,
                  "確認",
                  {"OK", "キャンセル"},
                  Answer::Ok,
                  Answer::Cancel,
                  Sound::Default},
             Case{{texts::Id::DestinationCreateQuestion, {"/d/"}},
                  BoxKind::Confirmation,
                  "確認",
                  {"はい(&Y)", "いいえ(&N)"},
                  Answer::Yes,
                  Answer::No,
                  std::nullopt},
             Case{{texts::Id::PlatformFailure, {"x"}},
                  BoxKind::PlatformError,
                  "Nimbra",
                  {"OK"},
                  Answer::Ok,
                  Answer::Ok,
                  std::nullopt},
         }) {
        const NoticeBox box = texts::boxOf(c.notice);
        // Added to each check, so that a failure tells which notice it was about.
        const std::string name = texts::text(c.notice.message);
        EXPECT_EQ(box.kind, c.kind) << name;
        EXPECT_EQ(box.caption, c.caption) << name;
        EXPECT_EQ(box.text, texts::noticeText(c.notice)) << name;
        std::vector<std::string> row;
        for (const BoxButton& button : box.row)
            row.push_back(button.text);
        EXPECT_EQ(row, c.row) << name;
        EXPECT_EQ(box.accepted(), c.accepted) << name;
        EXPECT_EQ(box.declined, c.declined) << name;
        EXPECT_EQ(box.sound, c.sound) << name;
    }
    // The box is built anew after the switch, so its caption and buttons have to come out in
    // English.
    EnglishScope english;
    const NoticeBox box = texts::boxOf({texts::Id::DestinationCreateQuestion, {"/d/"}});
    EXPECT_EQ(box.caption, "Confirmation");
    EXPECT_EQ(box.textOf(Answer::No), "&No");
}

TEST(TextsTest, TheSystemLanguageComesFromTheLocaleVariables)
{
    struct Variables {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
        Language expected;
    };
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // Copies, because the pointer getenv returns may not survive a later change of the
    // environment. had[] keeps a variable that was set but empty apart from one that was not
    // there.
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i)
        if ((had[i] = std::getenv(names[i]) != nullptr))
            saved[i] = std::getenv(names[i]);
    // An empty value counts as not set: the second row has an empty LC_ALL and goes on to
    // LC_MESSAGES, which wins over the Japanese LANG.
    for (const Variables& v : {
             Variables{"C.UTF-8", "", "en_US.UTF-8", "", Language::Japanese},     // LC_ALL first
             Variables{"", "en_GB.UTF-8", "ja_JP.UTF-8", "", Language::English},  // then LC_MESSAGES
             Variables{"", "", "en_US.UTF-8", "", Language::English},             // then LANG
             Variables{"", "", "ja_JP.UTF-8", "en:ja", Language::English},        // LANGUAGE outranks them
             Variables{"", "", "C.UTF-8", "en", Language::Japanese},              // but not the C locale
         }) {
        const char* values[] = {v.all, v.messages, v.lang, v.language};
        for (int i = 0; i < 4; ++i)
            setEnvironment(names[i], values[i]);
        texts::useSystemLanguage();
        EXPECT_EQ(texts::language(), v.expected) << v.all << "|" << v.messages << "|" << v.lang << "|" << v.language;
    }
    // A variable that was not there before is given null, not an empty string.
    for (int i = 0; i < 4; ++i)
        setEnvironment(names[i], had[i] ? saved[i].c_str() : nullptr);
    // useSystemLanguage() changed the language for the whole program, and the tests that compare
    // Japanese texts rely on it.
    texts::setLanguage(Language::Japanese);
}

}  // namespace
}  // namespace nimbra::test
