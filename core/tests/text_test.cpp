#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "velmora/text.hpp"

namespace t = velmora::text;

TEST(NumberToText, MatchesJavaScriptNumberToString) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {12, "12"},
      {123456, "123456"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1, "-1"},
      {-2.5, "-2.5"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {999999999999999900000.0, "999999999999999900000"},
      {1e20, "100000000000000000000"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {0.000001, "0.000001"},
      {0.0000015, "0.0000015"},
      {123.456, "123.456"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740993.0, "9007199254740992"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-1e-7, "-1e-7"},
      {100, "100"},
      {25.5, "25.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::numberToText(c.value), c.text) << "value " << c.text;
  }
}

TEST(NumberToText, ReadsBackAsTheSameDouble) {
  const double values[] = {1.0 / 3, 2.0 / 3, 1e-300, 123456789.123456789, 4.35, 0.07, 1e15 + 0.3};
  for (double v : values) {
    EXPECT_EQ(std::stod(t::numberToText(v)), v);
  }
}

TEST(Text, WhiteSpaceSet) {
  const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000,
                             0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
  for (char32_t cp : spaces) EXPECT_TRUE(t::isSpace(cp)) << std::hex << static_cast<unsigned>(cp);
  // Not white space here, though some classifications call them so.
  const char32_t others[] = {0x85, 0x180E, 0x200B, 0x200C, 'a', '_', '-', 0x3001};
  for (char32_t cp : others) EXPECT_FALSE(t::isSpace(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(Text, TrimAndRemoveSpaces) {
  struct Case {
    std::string in, trimmed, removed;
  };
  const Case cases[] = {
      {"  Start U \t", "Start U", "StartU"},
      {"\xE3\x80\x80\xE8\xAE\xBE\xE5\xA4\x87 \xE5\x90\x8D\xE7\xA7\xB0\xE2\x80\x83",  // "　设备 名称 "
       "\xE8\xAE\xBE\xE5\xA4\x87 \xE5\x90\x8D\xE7\xA7\xB0", "\xE8\xAE\xBE\xE5\xA4\x87\xE5\x90\x8D\xE7\xA7\xB0"},
      {"a\nb", "a\nb", "ab"},
      {"\xEF\xBB\xBFx\xC2\xA0", "x", "x"},
      {" \t\r\n", "", ""},
      {"", "", ""},
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero-width space stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::trim(c.in), c.trimmed);
    EXPECT_EQ(t::removeSpaces(c.in), c.removed);
  }
}

TEST(Text, ControlCharactersBecomeReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
      {"\x01\x1F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},  // ordinary cell white space stays
      {"\x0B\x0C\x7F", "\xEF\xBF\xBD\xEF\xBF\xBD\x7F"},
      {"\xE8\xAE\xBE\x02", "\xE8\xAE\xBE\xEF\xBF\xBD"},
      // Past the first eight bytes, after white space and other characters.
      {"0123456789abcdef\x01", "0123456789abcdef\xEF\xBF\xBD"},
      {"a tab\tthen a long line\nand \xE8\xAE\xBE\xE8\xAE\xBE\x1F end", "a tab\tthen a long line\nand \xE8\xAE\xBE\xE8\xAE\xBE\xEF\xBF\xBD end"},
      {"\xE8\xAE\xBE\xE8\xAE\xBE\xE8\xAE\xBE\xE8\xAE\xBE", "\xE8\xAE\xBE\xE8\xAE\xBE\xE8\xAE\xBE\xE8\xAE\xBE"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(t::replaceControls(in), out);
}

TEST(Text, LowerCaseIsUnicodeAndLocaleIndependent) {
  EXPECT_EQ(t::toLower("START_U"), "start_u");
  EXPECT_EQ(t::toLower("\xC3\x84\xC3\x96"), "\xC3\xA4\xC3\xB6");            // ÄÖ → äö
  EXPECT_EQ(t::toLower("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");            // ΣΑ → σα
  EXPECT_EQ(t::toLower("I"), "i");                                        // not dotless ı
  EXPECT_EQ(t::toLower("\xC4\xB0"), "i\xCC\x87");                           // İ → i̇
  EXPECT_EQ(t::toLower("\xEF\xBC\xA1"), "\xEF\xBD\x81");                    // Ａ → ａ
  EXPECT_EQ(t::toLower("\xE8\xAE\xBE\xE5\xA4\x87"), "\xE8\xAE\xBE\xE5\xA4\x87");  // CJK unchanged
}

TEST(Text, LengthsAndDecoding) {
  EXPECT_EQ(t::utf16Length("abc"), 3u);
  EXPECT_EQ(t::utf16Length("\xE8\xAE\xBE"), 1u);
  EXPECT_EQ(t::utf16Length("\xF0\x9F\x98\x80"), 2u);  // outside the BMP: a surrogate pair
  EXPECT_EQ(t::codePointCount("\xF0\x9F\x98\x80" "a"), 2u);
  // Malformed bytes decode to U+FFFD one byte at a time and never stall.
  EXPECT_EQ(t::decode("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  EXPECT_EQ(t::decode("\xE8\xAE"), (std::u32string{0xFFFD, 0xFFFD}));
  EXPECT_EQ(t::decode("\xC0\x80"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
  EXPECT_EQ(t::encode(t::decode("x\xE8\xAE\xBE\xF0\x9F\x98\x80")), "x\xE8\xAE\xBE\xF0\x9F\x98\x80");
}

TEST(Text, AsciiDigits) {
  EXPECT_TRUE(t::isAsciiDigits("007"));
  EXPECT_TRUE(t::isAsciiDigits("0"));
  for (const char* s : {"", "5.0", "+5", "-1", "1e3", "\xEF\xBC\x95", " 5"}) EXPECT_FALSE(t::isAsciiDigits(s)) << s;
}
