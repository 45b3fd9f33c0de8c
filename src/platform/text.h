// Conversions between numbers and text, and of the 8-bit names file to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Converts a decimal 32-bit integer (optional sign, digits, nothing else); anything else,
// the empty text included, raises EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

// Decodes 8-bit Windows-1252 text to UTF-8 (bytes the code page leaves undefined are kept
// as the control characters of the same value).
std::string Cp1252ToUtf8(std::string_view text);

// The extension of a file name: the text from the last "." of its last component (after
// the last "\", "/" or ":") to the end, dot included; empty when that component has no ".".
std::string ExtractFileExt(const std::string& name);

// Numbers in rising order as ranges, "1-3, 7, 9-10" (duplicates and order do not matter).
std::string NumberRanges(std::vector<std::int32_t> numbers);
