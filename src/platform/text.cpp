/*
 * Parses decimal integers, turns Windows-1252 bytes into UTF-8, takes the extension from a file
 * name and writes integer lists as ranges; each function stands alone and keeps no state.
 */
#include "platform/text.h"

#include <algorithm>
#include <charconv>

#include "platform/exceptions.h"

std::int32_t StrToInt(const std::string& text) {
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a leading "-" but not "+"; allow "+" only when a digit follows it.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // Throws when from_chars fails, a value past the 32-bit range such as "3000000000" included,
    // or stops early, as at the "a" of "12a"; "+-5" keeps its "+", which from_chars refuses.
    if (text.empty() || ec != std::errc() || ptr != last)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

namespace {
// Windows-1252 characters 0x80 to 0x9F; 0 where the code page defines none.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Handles code points below 0x10000, which covers every value Cp1252ToUtf8 passes; 0xE9 becomes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        char32_t c = b;
        // Only bytes 0x80 to 0x9F with a table entry change; every other byte is its own code
        // point.
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        AppendUtf8(out, c);
    }
    return out;
}

std::string ExtractFileExt(const std::string& name) {
    auto sep = name.find_last_of("\\/:");
    auto dot = name.rfind('.');
    // A dot before the last separator lies in a folder name: "dir.v2/level" has no extension,
    // "a/b.tr2" gives ".tr2".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return name.substr(dot);
}

std::string NumberRanges(std::vector<std::int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        // For sorted 1, 2, 3, 7 with i at the 1, j stops at the 3, giving "1-3"; the 7 is written
        // alone.
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}
