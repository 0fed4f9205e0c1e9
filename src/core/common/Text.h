#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// Length of the well-formed UTF-8 sequence at text[i] (no overlong forms, surrogates or
// code points past U+10FFFF); 0 when there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i);
bool isValidUtf8(std::string_view text);

// The last character of UTF-8 text (0 for empty text; a stray byte stands for itself).
char32_t lastCodePoint(std::string_view text);

// The number in decimal, zero-padded to `width` digits: zeroPadded(5, 2) gives "05".
std::string zeroPadded(int value, int width);

// Unicode simple lower case of UTF-8 text; bytes that are not valid UTF-8 stay as they are.
std::string lowerCase(std::string_view text);
// Whether every byte is ASCII: names a file system may fold or normalise otherwise hold more.
bool isAscii(std::string_view text);

// Text with its control characters escaped ("\n", "\t", "\x1b"), for names shown on a
// terminal or written into a log line; the names on disk stay as they are.
std::string displayText(std::string_view text);

// Columns a terminal gives the text: two for the wide characters of East Asian scripts,
// one for any other character.
std::size_t terminalColumns(std::string_view text);
// The text when it fits in `columns`, else "…" and as much of its end as fits; never
// cuts a character.
std::string fitColumns(std::string_view text, std::size_t columns);

bool endsWith(std::string_view text, char c);
std::string withTrailing(std::string text, char separator);
// Folder part, separator kept: "/a/b.txt" gives "/a/".
std::string folderPart(const std::string& path, char separator);
std::string namePart(const std::string& path, char separator);
// From the last "." after the last separator, dot included; empty when none.
std::string extensionOf(const std::string& path, char separator);

// What an integer text may hold besides an optional sign and decimal digits, or
// hexadecimal ones after "$" or "0x"; the value is in the signed 32-bit range.
struct IntegerSyntax {
    bool leadingBlanks = false;  // blanks before the sign
    bool signBeforeHex = false;  // a sign may stand before a hexadecimal prefix
    bool bareX = false;          // "x" alone is a hexadecimal prefix
};
std::optional<std::int32_t> scanInt32(std::string_view text, const IntegerSyntax& syntax);

// A number the program wrote itself: decimal digits alone (a minus sign first for a signed
// type), the whole text, in the type's range.
template <typename Number>
std::optional<Number> parseDecimal(std::string_view text)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The platform's integer conversion: leading blanks, an optional sign, then decimal
// digits, or hexadecimal ones after "$", "x" or "0x"; signed 32-bit range.
std::optional<std::int32_t> parseInt32(std::string_view text);
// As parseInt32, raising "'text' は整数ではありません" on failure.
std::int32_t strToInt(const std::string& text);

}  // namespace nimbra
