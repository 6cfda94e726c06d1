/*
 * Checks the settings record through its whole life: defaults, values handed over by the pages,
 * validation, saving and loading. Fields are held as JSON values, so a record can carry text, null
 * or a wrong type until validateSettings reports it. Loading is more lenient than validation: it
 * replaces or drops some bad values and keeps others for validation to report. Each test builds
 * its own record, and messages are compared as complete lists, so their order and number matter as
 * well as their wording.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmora/colors.hpp"
#include "velmora/settings.hpp"

using namespace velmora;

namespace {

// A record as the pages would hand it over: the defaults with fields replaced by JSON.
Settings recordWith(const char* overrides) {
  // Starting from valid defaults means that the messages a case gets come only from the fields it
  // overrides.
  Json value = settingsToJson(defaultSettings());
  const Json changes = Json::parse(overrides);
  // Each value is replaced whole, not merged: a null override stores null, and a customTypes list
  // takes the place of the default one.
  for (const auto& [k, v] : changes.items()) value[k] = v;
  return settingsFromJson(value);
}

}  // namespace

TEST(Settings, DefaultsAreValidAndIndependentCopies) {
  Settings a = defaultSettings();
  EXPECT_TRUE(validateSettings(a).empty());
  EXPECT_EQ(a.capacity(), 42);
  EXPECT_EQ(a.racksPerRow(), 5);
  EXPECT_EQ(a.colors.size(), 7u);
  EXPECT_EQ(a.colors["服务器"], "#4F75DB");
  // Changing one copy must not reach the defaults, or a later call would hand out the altered
  // colour.
  a.setColor("服务器", "#000000");
  EXPECT_EQ(defaultSettings().colors["服务器"], "#4F75DB");
}

TEST(Settings, NumberFieldsReadAsThePagesReadThem) {
  // Text is trimmed and read the way JavaScript's Number reads it, including hex, exponents and
  // Infinity. Blank text becomes 0, which is why an empty maxU later fails the range check instead
  // of counting as unset.
  const std::pair<Json, double> cases[] = {
      {42, 42},       {42.5, 42.5},   {"42", 42},     {" 42 ", 42},     {"", 0},
      {"  ", 0},      {"4e1", 40},    {"0x2A", 42},   {"-3", -3},       {".5", 0.5},
      {"5.", 5},      {"Infinity", INFINITY},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(settingNumber(value), expected) << value.dump();
  // Unlike JavaScript's Number, null, true and an empty list are not numbers here. Partial
  // numbers, a signed hex value and full-width digits also give NaN.
  for (const Json& value : {Json(), Json("abc"), Json("4 2"), Json("0x"), Json("1e"), Json("+0x5"),
                            Json(true), Json::array(), Json::object(), Json("４２")})
    EXPECT_TRUE(std::isnan(settingNumber(value))) << value.dump();
}

TEST(Settings, ValidationMessagesInOrder) {
  struct Case {
    const char* overrides;
    std::vector<std::string> expected;
  };
  // Numeric text and 42.0 pass as integers. Null is accepted for descriptionMode, showRackStats
  // and customTypes, but not for maxU. Messages come in a fixed order, not that of the JSON:
  // description mode, statistics, then capacity. Custom types are numbered from 1. Their names are
  // compared after trimming, so "PDU" and " PDU " clash, while "Voice" and "voice" do not;
  // "server" clashes with a built-in type. A colour must be # and six hex digits in either case.
  const Case cases[] = {
      {R"({"maxU": 42.5})", {"机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"maxU": "42"})", {}},
      {R"({"maxU": 42.0})", {}},
      {R"({"maxU": 0})", {"机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"maxU": 61})", {"机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"maxU": ""})", {"机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"maxU": null})", {"机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"maxU": "abc", "perRow": "11"})",
       {"机柜最大 U 数需为 1–60 的整数。", "每排机柜数需为 1–10 的整数。"}},
      {R"({"perRow": "10"})", {}},
      {R"({"showRackStats": null})", {}},
      {R"({"showRackStats": "yes"})", {"机柜统计显示设置无效。"}},
      {R"({"descriptionMode": null})", {}},
      {R"({"descriptionMode": "outside"})", {"设备说明显示方式无效。"}},
      {R"({"descriptionMode": ""})", {"设备说明显示方式无效。"}},
      {R"({"descriptionMode": 1, "showRackStats": 1, "maxU": 0})",
       {"设备说明显示方式无效。", "机柜统计显示设置无效。", "机柜最大 U 数需为 1–60 的整数。"}},
      {R"({"customTypes": null})", {}},
      {R"({"customTypes": {"name": "PDU", "color": "#112233"}})", {"新增设备类型设置格式无效。"}},
      {R"({"customTypes": [{"name": "server", "color": "#112233"}]})",
       {"新增设备类型 1：“server”名称重复。"}},
      {R"({"customTypes": [{"name": "PDU", "color": "#112233"}, {"name": " PDU ", "color": "#abcdef"}]})",
       {"新增设备类型 2：“PDU”名称重复。"}},
      {R"({"customTypes": [{"name": "Voice", "color": "#112233"}, {"name": "voice", "color": "#ABCDEF"}]})", {}},
      {R"({"customTypes": [{}]})", {"新增设备类型 1：名称不能为空。", "新增设备类型 1：颜色格式无效。"}},
      {R"({"customTypes": ["PDU", {"name": "  ", "color": "#112233"}]})",
       {"新增设备类型 1：名称不能为空。", "新增设备类型 1：颜色格式无效。", "新增设备类型 2：名称不能为空。"}},
      {R"({"customTypes": [{"name": 5, "color": "#112233"}]})", {"新增设备类型 1：名称不能为空。"}},
      {R"({"customTypes": [{"name": "A", "color": "#ABCDEF0"}, {"name": "B", "color": "ABCDEF"},
                           {"name": "C", "color": "#ABC"}, {"name": "D", "color": null}]})",
       {"新增设备类型 1：颜色格式无效。", "新增设备类型 2：颜色格式无效。", "新增设备类型 3：颜色格式无效。",
        "新增设备类型 4：颜色格式无效。"}},
      // 41 characters: too long, and still taken for the duplicate check that follows.
      {R"({"customTypes": [{"name": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "color": "#112233"},
                           {"name": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "color": "#112233"}]})",
       {"新增设备类型 1：名称不能超过 40 个字符。", "新增设备类型 2：名称不能超过 40 个字符。"}},
      {R"({"customTypes": [{"name": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "color": "#112233"},
                           {"name": " AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "color": "#112233"}]})",
       {"新增设备类型 1：名称不能超过 40 个字符。", "新增设备类型 2：名称不能超过 40 个字符。"}},
  };
  // A name over 40 characters gets only the length message, even when the same name occurs twice.
  for (const auto& c : cases) EXPECT_EQ(validateSettings(recordWith(c.overrides)), c.expected) << c.overrides;
}

TEST(Settings, NameLengthCountsUtf16Units) {
  std::string forty;
  // Each of these characters takes three bytes in UTF-8, so a limit counted in bytes would refuse
  // this name at 120.
  for (int i = 0; i < 40; ++i) forty += "设";
  Settings s = defaultSettings();
  s.addCustomType({forty, "#112233"});
  EXPECT_TRUE(validateSettings(s).empty());
  // 20 characters outside the Basic Multilingual Plane are 40 units; one more is 42.
  std::string astral;
  for (int i = 0; i < 21; ++i) astral += "\U0001F600";
  s.addCustomType({astral, "#112233"});
  // Only entry 2 is reported, which shows that the 40-unit name of entry 1 is exactly at the
  // limit.
  EXPECT_EQ(validateSettings(s), std::vector<std::string>{"新增设备类型 2：名称不能超过 40 个字符。"});
}

TEST(Settings, DuplicateAfterATooLongNameIsReported) {
  Settings s = defaultSettings();
  const std::string longName(41, 'x');
  s.addCustomType({longName, "#112233"});
  // The repeated long name brings no duplicate message, but checking goes on behind it: entry 5
  // repeats entry 3, while "pdu" in entry 4 differs by case and passes.
  s.addCustomType({"  " + longName, "#112233"});
  s.addCustomType({"PDU", "#112233"});
  s.addCustomType({"pdu", "#112233"});
  s.addCustomType({"PDU", "#112233"});
  EXPECT_EQ(validateSettings(s),
            (std::vector<std::string>{"新增设备类型 1：名称不能超过 40 个字符。", "新增设备类型 2：名称不能超过 40 个字符。",
                                      "新增设备类型 5：“PDU”名称重复。"}));
}

TEST(Settings, MessagesFollowTheRecordLanguage) {
  EXPECT_EQ(validateSettings(recordWith(R"({"language": "en", "maxU": 80})")),
            std::vector<std::string>{"Rack capacity must be an integer from 1 to 60."});
  EXPECT_EQ(validateSettings(recordWith(R"({"language": "zh-TW", "customTypes": [{"name": "UPS", "color": ""}]})")),
            std::vector<std::string>{"新增設備類型 1：顏色格式無效。"});
  // A language that is not text falls back to Chinese messages and is not reported itself.
  EXPECT_EQ(validateSettings(recordWith(R"({"language": 5, "perRow": 0})")),
            std::vector<std::string>{"每排机柜数需为 1–10 的整数。"});
}

TEST(Settings, FromPageJsonText) {
  // This reader takes the values as they are: "30" stays text, null stays null and a missing field
  // reads as null. Turning them into usable values is left to loadSettings.
  const Settings s = settingsFromJsonText(R"({"maxU": "30", "perRow": null, "language": "en"})");
  EXPECT_EQ(s.maxU, "30");
  EXPECT_TRUE(s.perRow.is_null());
  EXPECT_TRUE(s.colors.is_null());
  EXPECT_EQ(validateSettings(s), std::vector<std::string>{"Racks per row must be an integer from 1 to 10."});
  // Unreadable text gives a record without values, and the two messages are those for the numbers,
  // the fields that may not be null.
  EXPECT_EQ(validateSettings(settingsFromJsonText("garbage")).size(), 2u);
}

TEST(Settings, LoneSurrogatesFromThePagesBecomeReplacementCharacters) {
  // JSON.stringify writes a lone surrogate of a page's text as an escape; the record must
  // survive it, or saving would store nulls and the next start load the defaults.
  const std::string text =
      R"({"maxU":42,"perRow":5,"colors":{"\ud800x":"#112233","服务器":"#4F75DB"},)"
      R"("customTypes":[{"name":"\ud800x","color":"#112233"}],"language":"en",)"
      R"("descriptionMode":"inside","showRackStats":true})";
  const Settings s = settingsFromJsonText(text);
  EXPECT_EQ(s.customTypes.at(0)["name"], "\uFFFDx");
  // The map's key is repaired in the same way as the type's name; otherwise the type would lose
  // its colour.
  EXPECT_EQ(s.colors["\uFFFDx"], "#112233");
  EXPECT_EQ(s.language, "en");
  EXPECT_TRUE(validateSettings(s).empty());
  // The repaired record must also survive saving and loading, not just the first read.
  const Settings again = loadSettings(saveSettings(s));
  EXPECT_EQ(again.customTypes, s.customTypes);
  // Stored text holding the escape loads as well.
  EXPECT_EQ(loadSettings(std::string_view(text)).customTypes.at(0)["name"], "\uFFFDx");

  struct Case {
    std::string in, out;
  } cases[] = {
      {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},   // a pair stays
      {R"(["\uD83D\uDE00"])", R"(["\uD83D\uDE00"])"},
      {R"(["a\udc00b"])", R"(["a\ufffdb"])"},            // a lone low half
      {R"(["\ud800\ud800\udc00"])", R"(["\ufffd\ud800\udc00"])"},
      {R"(["\ud800"])", R"(["\ufffd"])"},
      {R"({"\udbff":1})", R"({"\ufffd":1})"},            // keys too
      {R"(["\\ud800"])", R"(["\\ud800"])"},           // an escaped backslash, then text
      {R"(["\"\ud800"])", R"(["\"\ufffd"])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutLoneSurrogates(c.in), c.out) << c.in;
    // The parser is given the unrepaired text, so it has to do the replacement itself.
    EXPECT_FALSE(parseRecordText(c.in).is_discarded()) << c.in;
  }
}

TEST(Settings, Accessors) {
  EXPECT_EQ(getDescriptionMode(recordWith(R"({"descriptionMode": null})")), "inside");
  EXPECT_EQ(getDescriptionMode(settingsFromJson(Json::object())), "inside");
  // Only null or a missing field gives "inside"; other text comes back unchanged, even when
  // validation would refuse it.
  EXPECT_EQ(getDescriptionMode(recordWith(R"({"descriptionMode": ""})")), "");
  EXPECT_EQ(getDescriptionMode(recordWith(R"({"descriptionMode": "outside"})")), "outside");
  EXPECT_TRUE(isRackStatsShown(recordWith(R"({"showRackStats": "yes"})")));
  EXPECT_TRUE(isRackStatsShown(recordWith(R"({"showRackStats": null})")));
  // Only a literal false hides the statistics. Zero, null and text all count as shown.
  EXPECT_TRUE(isRackStatsShown(recordWith(R"({"showRackStats": 0})")));
  EXPECT_FALSE(isRackStatsShown(recordWith(R"({"showRackStats": false})")));
}

TEST(Settings, LoadFallsBackToDefaults) {
  const Json defaults = settingsToJson(defaultSettings());
  // Valid JSON is not enough: anything but an object, such as null, a number or a list, also
  // yields the full defaults.
  for (const char* stored : {"", "not json", "null", "5", "[]", "\"text\"", "{\"maxU\": ", "true"})
    EXPECT_EQ(settingsToJson(loadSettings(std::string_view(stored))), defaults) << stored;
  EXPECT_EQ(settingsToJson(loadSettings(std::nullopt)), defaults);
}

TEST(Settings, LoadRules) {
  struct Case {
    const char* stored;
    const char* field;
    Json expected;
  };
  // Values that read as 0 or as no number take the default, and numeric text becomes a number. No
  // range check is made, so 80 and 12.5 stay for validation to report. Language and description
  // mode must match a known value exactly. Custom types are dropped when the name is not text or
  // the colour is malformed; an empty name, outer spaces and unknown fields are kept.
  const Case cases[] = {
      {R"({"maxU": 0})", "maxU", 42},
      {R"({"maxU": ""})", "maxU", 42},
      {R"({"maxU": "abc"})", "maxU", 42},
      {R"({"maxU": "30"})", "maxU", 30},
      {R"({"maxU": 80})", "maxU", 80},
      {R"({"maxU": 12.5})", "maxU", 12.5},
      {R"({"perRow": null})", "perRow", 5},
      {R"({"perRow": "3"})", "perRow", 3},
      {R"({"language": "EN"})", "language", "zh-CN"},
      {R"({"language": "zh-TW"})", "language", "zh-TW"},
      {R"({"descriptionMode": "comment"})", "descriptionMode", "comment"},
      {R"({"descriptionMode": "outside"})", "descriptionMode", "inside"},
      {R"({"showRackStats": false})", "showRackStats", false},
      {R"({"showRackStats": "false"})", "showRackStats", true},
      {R"({"customTypes": {"name": "A"}})", "customTypes", Json::array()},
      {R"({"customTypes": [{"name": " A ", "color": "#abcdef", "x": 1}, {"name": 3, "color": "#abcdef"},
                           {"name": "B", "color": "red"}, {"name": "", "color": "#123456"}, "C"]})",
       "customTypes", Json::parse(R"([{"name": " A ", "color": "#abcdef", "x": 1}, {"name": "", "color": "#123456"}])")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settingsToJson(loadSettings(std::string_view(c.stored)))[c.field], c.expected) << c.stored;
}

TEST(Settings, LoadedColoursLayerDefaultsStoredAndCustom) {
  const Settings s = loadSettings(std::string_view(
      R"({"colors": {"服务器": "#111111", "PDU": "#222222", "bad": "blue"},
          "customTypes": [{"name": "PDU", "color": "#333333"}, {"name": "UPS", "color": "#444444"}]})"));
  // Later layers win: the stored colour replaces the default, and a custom type's own colour
  // replaces the stored one, so PDU ends as #333333 and not #222222. A default that the stored map
  // lacks remains, and stored colours are not checked for format.
  EXPECT_EQ(s.colors["服务器"], "#111111");
  EXPECT_EQ(s.colors["存储设备"], "#8367D9");
  EXPECT_EQ(s.colors["PDU"], "#333333");
  EXPECT_EQ(s.colors["UPS"], "#444444");
  EXPECT_EQ(s.colors["bad"], "blue");
  // A stored list in place of the map is ignored.
  EXPECT_EQ(loadSettings(std::string_view(R"({"colors": ["#111111"]})")).colors, defaultSettings().colors);
  // The loaded record with an empty custom name is reported by validation.
  EXPECT_EQ(validateSettings(loadSettings(std::string_view(R"({"customTypes": [{"name": "", "color": "#123456"}]})"))),
            std::vector<std::string>{"新增设备类型 1：名称不能为空。"});
}

TEST(Settings, SaveWritesTheSevenFieldsInOrderAndRoundTrips) {
  Settings s = defaultSettings();
  s.language = "en";
  s.maxU = 30;
  s.addCustomType({"PDU", "#112233"});
  // Loading puts each custom type's colour into the map, so the map must already hold it for the
  // comparison of whole records at the end to match.
  s.setColor("PDU", "#112233");
  const std::string text = saveSettings(s);
  // Searching backwards from position 0 can only match at the start, so this checks that the text
  // begins with these fields in this order.
  EXPECT_EQ(text.rfind("{\"maxU\":30,\"perRow\":5,\"colors\":{\"服务器\":\"#4F75DB\"", 0), 0u) << text;
  EXPECT_NE(text.find("\"customTypes\":[{\"name\":\"PDU\",\"color\":\"#112233\"}],\"language\":\"en\","
                      "\"descriptionMode\":\"inside\",\"showRackStats\":true}"),
            std::string::npos)
      << text;
  EXPECT_EQ(settingsToJson(loadSettings(std::string_view(text))), settingsToJson(s));
}
