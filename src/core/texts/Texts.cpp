/*
 * Keeps the program's texts in two languages and returns them by Id, as they stand or with
 * arguments filled in. The catalogue is copied once into one array per language, indexed by the
 * numeric value of Id, so a lookup is plain indexing. text() and both format() overloads follow
 * the language held in one atomic, while textIn() takes the language from its caller.
 */
#include "core/texts/Texts.h"

#include "core/texts/Catalogue.h"
#include "os/Locale.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace nimbra::texts {
namespace {

constexpr std::size_t kCount = static_cast<std::size_t>(Id::Count);

std::atomic<Language> chosen{Language::Japanese};

struct Table {
    std::array<std::string, kCount> japanese;
    std::array<std::string, kCount> english;
};

const Table& table()
{
    // Built on the first call and kept, so the references textIn() hands out stay valid after a
    // language change. An Id without a catalogue entry reads as an empty text.
    static const Table built = [] {
        Table t;
        for (const Entry& entry : catalogue()) {
            const auto at = static_cast<std::size_t>(entry.id);
            t.japanese[at] = entry.japanese;
            t.english[at] = entry.english;
        }
        return t;
    }();
    return built;
}

}  // namespace

void setLanguage(Language language) { chosen = language; }

Language language() { return chosen; }

Language languageOfLocale(std::string_view name)
{
    bool another = false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find(':', start), name.size());
        const std::string_view entry = name.substr(start, end - start);
        // Cuts "en_GB.UTF-8" to "en" and "de_DE" to "de"; the latter only sets `another`, so a
        // later "ja" in the list still wins.
        const std::string_view code = entry.substr(0, entry.find_first_of("_.@-"));
        if (code == "ja")
            return Language::Japanese;
        if (code == "en")
            return Language::English;
        if (!code.empty() && code != "C" && code != "POSIX")
            another = true;
        start = end + 1;
    }
    return another ? Language::English : Language::Japanese;
}

void useSystemLanguage() { setLanguage(languageOfLocale(os::messagesLocale())); }

const std::string& textIn(Language language, Id id)
{
    const Table& t = table();
    const auto at = static_cast<std::size_t>(id);
    return language == Language::English ? t.english[at] : t.japanese[at];
}

const std::string& text(Id id) { return textIn(chosen, id); }

namespace {

template <typename Arguments>
std::string filledIn(const std::string& pattern, const Arguments& arguments)
{
    std::string result;
    result.reserve(pattern.size() + 32);
    // One pass, so a "%1" inside an argument is not replaced again. Only one digit counts: "%12"
    // gives argument 1 and then "2", and "%3" with two arguments stays as written.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t number = static_cast<std::size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && number < arguments.size()) {
            result += *(std::begin(arguments) + static_cast<std::ptrdiff_t>(number));
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

}  // namespace

std::string format(Id id, std::initializer_list<std::string_view> arguments) { return filledIn(text(id), arguments); }

std::string format(Id id, std::span<const std::string> arguments) { return filledIn(text(id), arguments); }

}  // namespace nimbra::texts
