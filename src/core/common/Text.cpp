/*
 * Handles UTF-8 text, terminal widths, path strings and integers without touching the file system.
 * utf8SequenceAt alone decides what is valid; decoding, lower-casing and column counting all build
 * on it. Bytes that form no valid sequence are mostly carried along one by one instead of refused,
 * so names in another encoding survive. The path helpers cut at the last separator they are given,
 * and the integer readers share scanInt32, with strToInt turning a refusal into an exception.
 */
#include "core/common/Text.h"

#include "core/common/PlatformError.h"
#include "core/texts/Texts.h"
#include "os/CharacterConversion.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nimbra {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& out)
{
    // An invalid sequence leaves `out` untouched, so callers must look at the length first.
    std::size_t length = utf8SequenceAt(text, i);
    if (length == 0)
        return 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    // The lead byte gives its low bits, then each further byte adds six. E3 81 82 gives 3, then
    // 0xC1, then 0x3042.
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (byte(i + k) & 0x3F);
    out = c;
    return length;
}

// The code point is not checked here; it must be a valid one. U+00E9 becomes C3 A9: 0xC0 | 3, then
// 0x80 | 0x29.
void encodeUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::size_t utf8SequenceAt(std::string_view text, std::size_t i)
{
    // `i` must lie inside the text, as the first byte is read without a check.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards lies beyond U+10FFFF, so
    // they get length 0 like a stray continuation byte.
    std::size_t length = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // The second byte settles what the lead byte cannot: after E0 and F0 a low one means an
    // overlong form, after ED a high one means a surrogate, and after F4 a high one passes
    // U+10FFFF.
    unsigned char b1 = byte(i + 1);
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90)
        || (b0 == 0xF4 && b1 > 0x8F))
        return 0;
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

char32_t lastCodePoint(std::string_view text)
{
    if (text.empty())
        return 0;
    std::size_t start = text.size() - 1;
    // Steps back over continuation bytes, but no further than the four bytes a sequence can have.
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    char32_t c = 0;
    // The sequence must reach exactly to the end. For "a" followed by a stray 0x80 the decoded
    // length is 1, not 2, so the stray byte's own value is returned.
    if (decodeUtf8(text, start, c) == text.size() - start)
        return c;
    return static_cast<unsigned char>(text.back());
}

std::string zeroPadded(int value, int width)
{
    std::string digits = std::to_string(value);
    // A longer number stays whole, 123 at width 2 for instance, and the test keeps the subtraction
    // from wrapping.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowerCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t length = decodeUtf8(text, i, c);
        // A byte that starts no valid sequence is copied as it is, and decoding resumes at the
        // next one.
        if (length == 0) {
            out += text[i++];
            continue;
        }
        // The lower form may take a different number of bytes, so offsets into the result need not
        // fit the original.
        char32_t lower = os::lowerCodePoint(c);
        if (lower == c)
            out.append(text.substr(i, length));
        else
            encodeUtf8(lower, out);
        i += length;
    }
    return out;
}

std::string displayText(std::string_view text)
{
    // Takes unsigned bytes: those from 0x80 on are no controls here, which keeps UTF-8 sequences
    // whole.
    auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), isControl))
        return std::string(text);
    std::string shown;
    for (unsigned char c : text) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (isControl(c)) {
            static const char kHex[] = "0123456789abcdef";
            // Escape, 0x1B, is shown as \x1b. A backslash already in the text is not doubled, so
            // the result is for showing and cannot be turned back reliably.
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0x0F];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

namespace {

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x20000 && c <= 0x3FFFD);
}

// Columns of the character at text[i] and its length in bytes; a stray byte stands for
// one column of its own.
std::size_t characterAt(std::string_view text, std::size_t i, std::size_t& columns)
{
    char32_t c = 0;
    std::size_t length = decodeUtf8(text, i, c);
    // Whatever isWide does not list counts as one column, combining marks included.
    columns = length != 0 && isWide(c) ? 2 : 1;
    return length == 0 ? 1 : length;
}

}  // namespace

std::size_t terminalColumns(std::string_view text)
{
    std::size_t total = 0;
    // characterAt sets `columns` in the body, and the loop's last part then adds it to the total.
    for (std::size_t i = 0, columns = 0; i < text.size(); total += columns)
        i += characterAt(text, i, columns);
    return total;
}

std::string fitColumns(std::string_view text, std::size_t columns)
{
    // Cuts from the front and keeps the end: "abcdef" in 4 columns becomes an ellipsis and "def".
    if (terminalColumns(text) <= columns)
        return std::string(text);
    if (columns == 0)
        return {};
    // Where each character starts, so that the end can be taken whole characters at a time.
    std::vector<std::pair<std::size_t, std::size_t>> starts;  // offset, columns
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 0;
        const std::size_t length = characterAt(text, i, width);
        starts.emplace_back(i, width);
        i += length;
    }
    std::size_t room = columns - 1;  // the ellipsis takes one
    std::size_t from = text.size();
    // Stops at the first character that does not fit, so the result can be a column short: three
    // wide characters in 4 columns leave room for 3, which holds only the last one.
    for (auto it = starts.rbegin(); it != starts.rend() && it->second <= room; ++it) {
        room -= it->second;
        from = it->first;
    }
    return "\u2026" + std::string(text.substr(from));
}

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

std::string withTrailing(std::string text, char separator)
{
    // An empty text becomes the separator alone, which as a path means the root; callers with a
    // possibly empty folder must test it before.
    if (!endsWith(text, separator))
        text += separator;
    return text;
}

std::string folderPart(const std::string& path, char separator)
{
    auto at = path.rfind(separator);
    // Keeps the separator, so this and namePart joined give the path again, and "/a" yields "/",
    // not an empty folder.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string namePart(const std::string& path, char separator)
{
    auto at = path.rfind(separator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string extensionOf(const std::string& path, char separator)
{
    // Looking for either character stops a folder's dot from counting: "a.b/c" has no extension.
    // The dot is part of the result, and ".profile" is all extension.
    auto at = path.find_last_of(std::string{'.', separator});
    if (at == std::string::npos || path[at] != '.')
        return {};
    return path.substr(at);
}

std::optional<std::int32_t> scanInt32(std::string_view text, const IntegerSyntax& syntax)
{
    std::size_t i = 0;
    if (syntax.leadingBlanks) {
        while (i < text.size() && text[i] == ' ')
            ++i;
    }
    bool negative = false;
    bool hasSign = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i++] == '-';
        hasSign = true;
    }
    int base = 10;
    // Without signBeforeHex a signed number stays decimal, so "-$1F" then fails at the "$".
    // Unsigned, "$1F" and "0x1F" both give 31, and "x1F" does so only with bareX.
    if (!hasSign || syntax.signBeforeHex) {
        if (i < text.size() && text[i] == '$') {
            base = 16;
            ++i;
        } else if (syntax.bareX && i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }
    // An empty text, or a sign or prefix with no digits after it, is no number.
    if (i >= text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = (c >= '0' && c <= '9')         ? c - '0'
            : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        // Any other character refuses the whole text, a trailing blank included.
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // The bound is one above the largest positive value, so that -2147483648 can still be
        // built before its sign is applied. Leaving here also keeps a long row of digits from
        // overflowing `value`.
        if (value > 0x80000000LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 without a minus. Hexadecimal gets no wrap-round either: $FFFFFFFF is no
    // number, not -1.
    if (value > 0x7FFFFFFFLL || value < -0x80000000LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseInt32(std::string_view text)
{
    // The most lenient syntax: "  -x1F" is read as -31.
    return scanInt32(text, {.leadingBlanks = true, .signBeforeHex = true, .bareX = true});
}

std::int32_t strToInt(const std::string& text)
{
    auto value = parseInt32(text);
    if (!value)
        throw PlatformError(texts::format(texts::Id::NotAnInteger, {text}));
    return *value;
}

}  // namespace nimbra
