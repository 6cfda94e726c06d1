#include <gtest/gtest.h>

#include "velmora/colors.hpp"

using namespace velmora;

TEST(Colors, HexColor) {
  for (const char* ok : {"#abcdef", "#ABCDEF", "#4f75DB", "#000000"}) EXPECT_TRUE(isHexColor(ok)) << ok;
  for (const char* bad : {"#ABCDEF0", "ABCDEF", "#ABC", " #ABCDEF", "#ABCDEG", "", "#", "blue", "#ＡBCDEF"})
    EXPECT_FALSE(isHexColor(bad)) << bad;
}

TEST(Colors, TypeNameHashAndFallback) {
  struct Case {
    const char* type;
    std::uint32_t hash;
    const char* color;
  };
  const Case cases[] = {
      {"abc", 96354, "#6C86BF"},
      {"PDU", 79073, "#B07679"},
      {"UPS", 84248, "#429E91"},
      {"语音设备", 1105657135, "#AE78AC"},
      {"Voice Device", 3218835780u, "#6C86BF"},
      {"Storage Device", 1005603803, "#B07679"},
      {"資安設備", 1097274158, "#429E91"},
      {"", 0, "#6C86BF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeNameHash(c.type), c.hash) << c.type;
    EXPECT_EQ(resolveTypeColor(c.type, Json()), c.color) << c.type;
  }
  // A character outside the Basic Multilingual Plane counts once, as its code point.
  EXPECT_EQ(typeNameHash("\U0001F600"), 0x1F600u);
  EXPECT_EQ(typeNameHash("a\U0001F600"), 97u * 31u + 0x1F600u);
}

TEST(Colors, ResolveOrder) {
  struct Case {
    const char* type;
    const char* colors;
    const char* expected;
  };
  const Case cases[] = {
      {"服务器", "{}", "#4F75DB"},
      {"服务器", "null", "#4F75DB"},
      {"Servers", R"({"服务器": "#112233"})", "#112233"},
      {"SERVERS", R"({"服务器": "#112233"})", "#112233"},
      {"Server", R"({"Server": "#445566", "服务器": "#112233"})", "#445566"},
      {"服务器", R"({"服务器": "blue"})", "#4F75DB"},
      {"服务器", R"({"服务器": 5})", "#4F75DB"},
      {"Server", R"({"Server": "bad", "服务器": "#112233"})", "#112233"},
      {"voice", R"({"Voice": "#010203"})", "#6C86BF"},  // fallback of 'voice' (index 0)
      {"Voice", R"({"Voice": "#010203"})", "#010203"},
      {"#4f75db", R"({"#4f75db": "#4f75db"})", "#4f75db"},
      {"语音设备", "[]", "#AE78AC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveTypeColor(c.type, Json::parse(c.colors)), c.expected) << c.type << " " << c.colors;
  EXPECT_EQ(typeNameHash("voice"), 112386354u);
}

TEST(Colors, LabelLines) {
  Device d;
  d.model = "Dell  R760";
  d.name = "web-01";
  d.description = "line one\nline two";
  Settings s = defaultSettings();
  EXPECT_EQ(deviceLabelLines(d, s), (std::vector<std::string>{"Dell R760", "web-01", "line one line two"}));
  s.descriptionMode = "comment";
  EXPECT_EQ(deviceLabelLines(d, s), (std::vector<std::string>{"Dell R760", "web-01"}));
  s.descriptionMode = "hidden";
  EXPECT_EQ(deviceLabelLines(d, s), (std::vector<std::string>{"Dell R760", "web-01"}));
  s.descriptionMode = nullptr;  // absent: inside
  d = Device{};
  d.serial = "SN1";
  d.name = "db";
  EXPECT_EQ(deviceLabelLines(d, s), (std::vector<std::string>{"SN1", "db"}));
  d.model = " M\u3000X ";
  d.serial = "\tS\r\n1 ";
  d.description = "  ";
  EXPECT_EQ(deviceLabelLines(d, s), (std::vector<std::string>{"M X S 1", "db"}));
}
