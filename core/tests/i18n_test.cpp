#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmora/i18n.hpp"

using namespace velmora;

TEST(Language, NormalizeKeepsOnlyTheExactCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"},       {"zh-TW", "zh-TW"}, {"zh-CN", "zh-CN"}, {"EN", "zh-CN"},
      {"en-GB", "zh-CN"}, {"en-US", "zh-CN"}, {"zh-cn", "zh-CN"}, {"", "zh-CN"},
      {" en", "zh-CN"},   {"fr", "zh-CN"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeLanguage(in), out) << in;
}

TEST(Vocabulary, MatchingKeyDropsSpaceUnderscoreHyphenAndCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Start U", "startu"},
      {"START_U", "startu"},
      {"start-u", "startu"},
      {" start u ", "startu"},
      {"Serial No.", "serialno."},
      {"a\u3000b\u00a0c\ufeffd\u2003e", "abcde"},
      {"x\u2013y", "x\u2013y"},  // an en dash is not a hyphen-minus
      {"ÄÖÜ", "äöü"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeKey(in), out) << in;
}

TEST(Vocabulary, IndexesHoldEveryNameWithoutCollisions) {
  EXPECT_EQ(headerIndex().size(), 39u);
  EXPECT_EQ(typeIndex().size(), 31u);
}

TEST(Vocabulary, CanonicalHeader) {
  const std::pair<const char*, const char*> cases[] = {
      {"Equipment Type", "设备类型"},
      {"equipment_type", "设备类型"},
      {"设备类型", "设备类型"},
      {"設備類型", "设备类型"},
      {"DEVICE TYPE", "设备类型"},
      {"起始U位置", "开始U位"},
      {"開始U位", "开始U位"},
      {"Source Row", "原表行号"},
      {"Serial No", "序列号"},
      {"Serial No.", "序列号"},
      {" Remarks ", "Remarks"},
      {"Rack Position", "RackPosition"},
      {"备 注", "备注"},
      {"my_col-X", "my_col-X"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(canonicalHeader(in), out) << in;
}

TEST(Vocabulary, LocalizeHeader) {
  EXPECT_EQ(localizeHeader("开始U位", "zh-TW"), "起始U位置");
  EXPECT_EQ(localizeHeader("開始U位", "en"), "Start U");
  EXPECT_EQ(localizeHeader("serial number", "zh-CN"), "序列号");
  EXPECT_EQ(localizeHeader("设备名称", "fr"), "设备名称");
  EXPECT_EQ(localizeHeader(" Remarks ", "en"), " Remarks ");
  EXPECT_EQ(localizeHeader("原表行号", "zh-TW"), "原表列號");
}

TEST(Vocabulary, SheetNames) {
  EXPECT_EQ(sheetName(SheetKey::equipment, "zh-TW"), "設備清單");
  EXPECT_EQ(sheetName(SheetKey::diagram, "en"), "Rack Diagram");
  EXPECT_EQ(sheetName(SheetKey::details, "EN"), "设备明细");
}

TEST(Vocabulary, DeviceSheetIsTheFirstAcceptedNameInTabOrder) {
  const std::vector<std::string> a = {"Notes", "Devices", "设备列表"};
  EXPECT_EQ(findDeviceSheetIndex(a), 1u);
  const std::vector<std::string> b = {"Sheet1", "设备清单"};
  EXPECT_FALSE(findDeviceSheetIndex(b));
  for (const char* name : {"device list", "DEVICE_LIST", "Devices", "equipment-list", "設備列表"})
    EXPECT_TRUE(isDeviceSheetName(name)) << name;
  EXPECT_FALSE(isDeviceSheetName("Device Lists"));
}

TEST(Vocabulary, Types) {
  const std::pair<const char*, const char*> canonical[] = {
      {"server", "服务器"},         {"SERVERS", "服务器"},   {"Desktop PC", "台式机"},
      {"desktop_pc", "台式机"},     {"桌上型電腦", "台式机"}, {"Storage Device", "Storage Device"},
      {"Network Device", "Network Device"}, {"Security Device", "Security Device"},
      {" voice ", " voice "},
  };
  for (const auto& [in, out] : canonical) EXPECT_EQ(canonicalType(in), out) << in;
  EXPECT_EQ(localizeType("Servers", "zh-TW"), "伺服器");
  EXPECT_EQ(localizeType("服务器", "en"), "Server");
  EXPECT_EQ(localizeType("Other", "zh-CN"), "其他设备");
  for (const char* lang : {"zh-CN", "zh-TW", "en"}) {
    EXPECT_EQ(localizeType("Storage Device", lang), "Storage Device");
    EXPECT_EQ(localizeType("Security Device", lang), "Security Device");
  }
}

TEST(Translate, LanguagesAndPlaceholders) {
  struct Case {
    const char* text;
    const char* language;
    MessageParams params;
    const char* expected;
  };
  const Case cases[] = {
      {"机柜最大 U 数需为 1–60 的整数。", "en", {}, "Rack capacity must be an integer from 1 to 60."},
      {"机柜最大 U 数需为 1–60 的整数。", "zh-CN", {}, "机柜最大 U 数需为 1–60 的整数。"},
      {"每柜 {n}U", "en", {{"n", 42}}, "42U per rack"},
      {"第 {row} 行：{name}不能为空。", "zh-TW", {{"row", 5}}, "第 5 列：{name}不能為空。"},
      {"没有这条 {n}", "en", {{"n", 3}}, "没有这条 3"},
      {"每柜 {n}U", "fr", {{"n", 7}}, "每柜 7U"},
      {"每柜 {n}U", "", {{"n", 7}}, "每柜 7U"},
      {"每柜 {n}U", "en", {{"x", 1}, {"n", "{n}"}}, "{n}U per rack"},
      {"每柜 {n}U", "en", {{"n", 1.5}}, "1.5U per rack"},
      {"{a}{b}", "en", {{"a", "{b}"}, {"b", "B"}}, "{b}B"},
      {"{{n}} {n x} {} {n", "en", {{"n", 1}}, "{1} {n x} {} {n"},
      {"新增设备类型 {n}：“{name}”名称重复。", "en", {{"n", 2}, {"name", "PDU"}},
       "Custom type 2: duplicate name \"PDU\"."},
      {"已编辑文件后缀", "zh-CN", {}, "已编辑"},
      {"已编辑文件后缀", "zh-TW", {}, "已編輯"},
      {"已编辑文件后缀", "en", {}, "edited"},
      {"每柜 {n}U", "en", {{"n", 1}, {"n", 2}}, "2U per rack"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate(c.text, c.language, c.params), c.expected) << c.text << " / " << c.language;
}

TEST(Catalogue, EveryEntryIsUniqueAndKeepsItsPlaceholders) {
  std::set<std::string_view> keys;
  for (const auto& e : messageCatalogue()) {
    EXPECT_TRUE(keys.insert(e.key).second) << "duplicate key " << e.key;
    auto sorted = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    const auto k = sorted(placeholderNames(e.key));
    EXPECT_EQ(sorted(placeholderNames(e.zhTW)), k) << e.key;
    EXPECT_EQ(sorted(placeholderNames(e.en)), k) << e.key;
    EXPECT_FALSE(e.zhTW.empty()) << e.key;
    EXPECT_FALSE(e.en.empty()) << e.key;
  }
  EXPECT_EQ(keys.size(), 198u + 7u);  // + printing
}

TEST(Catalogue, FormsFollowTheWritingConventions) {
  for (const auto& e : messageCatalogue()) {
    const std::string en(e.en);
    const std::string tw(e.zhTW);
    // English: ASCII punctuation and straight quotes.
    for (const char* fullWidth : {"：", "，", "。", "；", "“", "”", "「", "」"}) {
      EXPECT_EQ(en.find(fullWidth), std::string::npos) << e.key;
    }
    // Traditional Chinese: corner brackets, never curly quotes; full-width punctuation.
    for (const char* curly : {"“", "”", "\"", ": ", "; "}) EXPECT_EQ(tw.find(curly), std::string::npos) << e.key;
    // A table row is 列 in Traditional Chinese.
    EXPECT_EQ(tw.find("} 行"), std::string::npos) << e.key;
    // Sentences that end with 。 end with a full stop in English.
    if (e.key.ends_with("。")) EXPECT_TRUE(en.ends_with(".")) << e.key;
    if (e.key.ends_with("…")) EXPECT_TRUE(en.ends_with("…") && tw.ends_with("…")) << e.key;
  }
}
