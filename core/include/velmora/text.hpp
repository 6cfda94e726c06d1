// UTF-8 text helpers shared by every part of the core.
//
// Texts are UTF-8 std::strings throughout. Lengths that must agree with the pages
// (JavaScript strings) are counted in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::text {

// Decodes UTF-8 into code points; a malformed sequence yields U+FFFD per bad byte.
std::u32string decode(std::string_view s);
// Encodes code points as UTF-8.
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t cp);

// Number of UTF-16 code units the text occupies (what JavaScript's length gives).
std::size_t utf16Length(std::string_view s);
// Number of code points.
std::size_t codePointCount(std::string_view s);

// The white-space set of the system: tab, LF, VT, FF, CR, space, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
bool isSpace(char32_t cp);

// Removes leading and trailing white space (inner white space stays).
std::string trim(std::string_view s);
// Removes every white-space character anywhere in the text.
std::string removeSpaces(std::string_view s);
// Locale-independent Unicode lower-case mapping.
std::string toLower(std::string_view s);

// A double as JavaScript's String(number) writes it: the shortest text that reads back
// as the same double, plain digits for whole values, exponent form ("1e+21", "1e-7")
// from 1e21 up and below 1e-6, "-" for negatives, "NaN", "Infinity", and "0" for -0.
std::string numberToText(double value);

// The text with every C0 control character other than tab, line feed and carriage return
// replaced by U+FFFD. Device texts pass through this on their way into diagram data:
// XML parts, HTML and drawings cannot all carry such characters, so every output shows
// the same replacement instead of each dropping or keeping them in its own way.
std::string replaceControls(std::string s);

// True when every byte is an ASCII digit and there is at least one.
bool isAsciiDigits(std::string_view s);

}  // namespace velmora::text
