// The table form: reading a workbook into a table and building a validated workbook.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velmora/device_table.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "input_error_support.hpp"

using namespace velmora;
using namespace velmora::ooxml;
using velmora::testing::issuesOf;

namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(VELMORA_TEST_DATA) + "/device_table/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Settings settingsIn(const char* language) {
  Settings s = defaultSettings();
  s.language = language;
  return s;
}

using Rows = std::vector<std::vector<std::string>>;

DeviceTable table(std::vector<std::string> headers, Rows rows) {
  return DeviceTable{"x", std::move(headers), std::move(rows)};
}

const std::vector<std::string> kHeaders = {"设备类型", "设备名称", "机柜名称", "开始U位", "结束U位"};

}  // namespace

TEST(DeviceTable, NewTable) {
  DeviceTable t = newDeviceTable("en");
  EXPECT_EQ(t.sourceSheetName, "Device List");
  EXPECT_EQ(t.headers, (std::vector<std::string>{"Device Type", "Device Name", "Rack Name", "Start U", "End U", "Model",
                                                 "Serial No.", "Description"}));
  EXPECT_EQ(t.rows, Rows{std::vector<std::string>(8)});
  EXPECT_EQ(newDeviceTable("fr").sourceSheetName, "设备列表");
  EXPECT_EQ(newDeviceTable("zh-TW").headers[3], "起始U位置");
  // Writing it unchanged: the empty row is not written, so the list is empty.
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(t, settingsIn("en")); }),
            std::vector<std::string>{"Equipment list is empty. Enter data from row 2."});
}

// The editor's column roles follow the canonical column, whatever language or alias the
// heading is written in.
TEST(DeviceTable, ColumnRolesByCanonicalHeading) {
  struct Case {
    const char* heading;
    TableColumnRole role;
  };
  const Case cases[] = {
      {"开始U位", {.uColumn = true, .required = true}},   {"結束U位", {.uColumn = true, .required = true}},
      {"Start U", {.uColumn = true, .required = true}},   {" end u ", {.uColumn = true, .required = true}},
      {"Start U Position", {.uColumn = true, .required = true}},
      {"设备类型", {.uColumn = false, .required = true}}, {"Rack", {.uColumn = false, .required = true}},
      {"型号", {.uColumn = false, .required = false}},    {"Description", {.uColumn = false, .required = false}},
      {"备注", {}},                                        {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tableColumnRole(c.heading), c.role) << c.heading;
  // Every heading of a new table, in every language: five required, two of them U columns.
  for (auto language : supportedLanguages) {
    int required = 0, uColumns = 0;
    for (const auto& heading : newDeviceTable(language).headers) {
      required += tableColumnRole(heading).required;
      uColumns += tableColumnRole(heading).uColumn;
    }
    EXPECT_EQ(required, 5) << language;
    EXPECT_EQ(uColumns, 2) << language;
  }
}

TEST(DeviceTable, ReadFirstSheetWithMergedRackAndEmptyRows) {
  DeviceTable t = readDeviceTable(fixture("first-sheet-merged.xlsx"), "en");
  EXPECT_EQ(t.sourceSheetName, "Sheet1");
  EXPECT_EQ(t.headers, (std::vector<std::string>{"Device Type", "Device Name", "Rack Name", "Start U", "End U", "Remarks"}));
  // The merged rack name is spread over rows 2 to 5, so row 4, empty but for the merged
  // range, is kept; row 7, which holds only a styled cell, is dropped.
  EXPECT_EQ(t.rows, (Rows{{"Server", "a", "R1", "1", "2", "x"},
                          {"Server", "b", "R1", "3", "3", ""},
                          {"", "", "R1", "", "", ""},
                          {"Server", "c", "R1", "5", "5", ""},
                          {"Server", "d", "R2", "7", "7", ""}}));

  // Written in zh-CN: standard headings localized, 'Remarks' kept, the sheet renamed,
  // the merge gone; the row holding only a rack name is reported by its written row.
  std::vector<std::string> issues = issuesOf([&] { buildDeviceWorkbook(t, settingsIn("zh-CN")); });
  EXPECT_EQ(issues, (std::vector<std::string>{
                        "第 4 行：设备类型不能为空。", "第 4 行：设备名称不能为空。", "第 4 行：开始U位必须是正整数。",
                        "第 4 行：结束U位必须是正整数。"}));
  t.rows.erase(t.rows.begin() + 2);
  BuiltDeviceWorkbook built = buildDeviceWorkbook(t, settingsIn("zh-CN"));
  const Worksheet& sheet = built.workbook.worksheets.at(0);
  EXPECT_EQ(built.workbook.worksheets.size(), 1u);
  EXPECT_EQ(sheet.name(), "设备列表");
  EXPECT_EQ(sheet.frozenRows(), 1u);
  EXPECT_TRUE(sheet.mergedRanges().empty());
  EXPECT_EQ(sheet.valueAt(1, 1), textValue("设备类型"));
  EXPECT_EQ(sheet.valueAt(1, 6), textValue("Remarks"));
  EXPECT_EQ(sheet.valueAt(3, 3), textValue("R1"));
  EXPECT_EQ(sheet.valueAt(3, 6), CellValue{});
  EXPECT_EQ(built.data.devices.size(), 4u);
  EXPECT_EQ(built.data.racks.size(), 2u);
}

TEST(DeviceTable, ReadRefusals) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* issue;
  };
  const Case cases[] = {
      {fixture("65-columns.xlsx"), "Worksheet exceeds 64 columns supported by the editor."},
      {fixture("10002-rows.xlsx"), "Equipment exceeds 10000 rows. Split the file before editing."},
      {{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'},
       "Cannot read Excel file. Check that it is a valid .xlsx file and is not damaged or encrypted."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(issuesOf([&] { readDeviceTable(c.bytes, "en"); }), std::vector<std::string>{c.issue}) << c.issue;
}

// The editor and the import refuse an unreadable file with the same one message,
// whatever the reader's reason.
TEST(DeviceTable, UnreadableFilesGiveTheImportsMessage) {
  for (const char* language : {"en", "zh-TW"}) {
    const std::vector<std::string> unreadable = {
        translate("无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。", language)};
    for (const char* file : {"garbage.xlsx", "legacy-xls.xlsx", "opendocument-ods.xlsx", "text-csv.xlsx",
                             "truncated.xlsx", "encrypted.xlsx", "bomb.xlsx", "bomb-small-header.xlsx"}) {
      std::ifstream in(std::string(VELMORA_TEST_DATA) + "/devicelist/" + file, std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ASSERT_FALSE(bytes.empty()) << file;
      Settings settings = settingsIn(language);
      EXPECT_EQ(issuesOf([&] { readDeviceTable(bytes, language); }), unreadable) << file;
      EXPECT_EQ(issuesOf([&] { readDeviceList(bytes, settings); }), unreadable) << file;
    }
  }
}

// Row 1 holds the five headings and, in column `styledColumn`, one styled cell without a
// value; a few data rows under them.
std::vector<std::uint8_t> styledHeadingRow(std::uint32_t styledColumn, std::uint32_t dataRows) {
  Workbook book;
  Worksheet& sheet = book.addWorksheet("设备列表");
  for (std::uint32_t c = 1; c <= kHeaders.size(); ++c) sheet.setValue(1, c, textValue(kHeaders[c - 1]));
  CellStyle bold;
  bold.font.bold = true;
  sheet.setStyle(1, styledColumn, bold);
  for (std::uint32_t r = 2; r <= dataRows + 1; ++r) {
    sheet.setValue(r, 1, textValue("服务器"));
    sheet.setValue(r, 2, textValue("S" + std::to_string(r)));
  }
  return writeWorkbook(book);
}

TEST(DeviceTable, WidthFromAStyledHeadingCellIsBounded) {
  // The width counts the last cell of row 1 even when it only carries a style; a styled
  // cell far out (XFD1) would make every row 16,384 texts wide.
  EXPECT_EQ(issuesOf([&] { readDeviceTable(styledHeadingRow(16384, 1000), "en"); }),
            std::vector<std::string>{"Worksheet exceeds 64 columns supported by the editor."});
  EXPECT_EQ(issuesOf([&] { readDeviceTable(styledHeadingRow(65, 1), "zh-CN"); }),
            std::vector<std::string>{"工作表超过 64 列，无法在编辑窗口中完整显示。"});
  const DeviceTable t = readDeviceTable(styledHeadingRow(64, 2));
  EXPECT_EQ(t.headers.size(), 64u);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].size(), 64u);
}

TEST(DeviceTable, RowOneEmpty) {
  DeviceTable t = readDeviceTable(fixture("no-headings.xlsx"));
  EXPECT_EQ(t.sourceSheetName, "设备列表");
  EXPECT_EQ(t.headers, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(t, defaultSettings()); }),
            (std::vector<std::string>{"第 1 行：缺少必填列“设备类型”。", "第 1 行：缺少必填列“设备名称”。",
                                      "第 1 行：缺少必填列“机柜名称”。", "第 1 行：缺少必填列“开始U位”。",
                                      "第 1 行：缺少必填列“结束U位”。"}));
}

TEST(DeviceTable, CellsWrittenAsNumbersOrTexts) {
  DeviceTable t = table({" 设备类型 ", "Device Name", "rack", "START_U", "结束U位", "序列号"},
                        {{"服务器", "a", "R", "007", " 9 ", "0012"}, {"服务器", "b", "R", "7.0", "U7"}});
  BuiltDeviceWorkbook built;
  std::vector<std::string> issues = issuesOf([&] { buildDeviceWorkbook(t, defaultSettings()); });
  EXPECT_EQ(issues, (std::vector<std::string>{"第 3 行：开始U位必须是正整数。", "第 3 行：结束U位必须是正整数。"}));
  t.rows.pop_back();
  built = buildDeviceWorkbook(t, defaultSettings());
  const Worksheet& s = built.workbook.worksheets[0];
  EXPECT_EQ(s.valueAt(1, 2), textValue("设备名称"));
  EXPECT_EQ(s.valueAt(1, 4), textValue("开始U位"));
  EXPECT_EQ(s.valueAt(2, 4), numberValue(7));
  EXPECT_EQ(s.valueAt(2, 5), numberValue(9));
  EXPECT_EQ(s.valueAt(2, 6), textValue("0012"));  // digits outside the U columns stay text
  EXPECT_EQ(built.data.devices.at(0).serial, "0012");
}

TEST(DeviceTable, IssueRowsAreRowsOfTheWrittenSheet) {
  DeviceTable t = table(kHeaders, {{"服务器", "A", "R", "1", "2"}, {"", " ", "", "", ""}, {"服务器", "B", "R", "2", "3"}});
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(t, defaultSettings()); }),
            std::vector<std::string>{"第 3 行：R 的 U2–U3 与第 2 行设备重叠。"});
}

TEST(DeviceTable, ShapeAndLimits) {
  const std::string mismatch = "Edited columns do not match. Reopen the editor.";
  const std::string range = "Edited table exceeds the supported row or column limit.";
  const std::string invalid = "Invalid editor data. Reopen the editor.";
  const Settings en = settingsIn("en");

  // A shorter row is padded; a longer one is refused.
  std::vector<std::string> six = kHeaders;
  six.push_back("型号");
  EXPECT_EQ(buildDeviceWorkbook(table(six, {{"服务器", "a", "R", "1", "1", "M"}, {"服务器", "b", "R", "2", "2"}}), en)
                .data.devices.size(),
            2u);
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(table(kHeaders, {{"服务器", "a", "R", "1", "1", "x"}}), en); }),
            std::vector<std::string>{mismatch});
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(table({}, {}), en); }), std::vector<std::string>{range});
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(table(std::vector<std::string>(65), {}), en); }),
            std::vector<std::string>{range});
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(table(kHeaders, Rows(10001, std::vector<std::string>{"x"})), en); }),
            std::vector<std::string>{range});

  struct LooseCase {
    const char* json;
    std::string issue;
  };
  const LooseCase loose[] = {
      {"null", invalid},
      {R"({"headers": ["a"]})", invalid},
      {R"({"headers": "a", "rows": []})", invalid},
      {R"({"headers": ["a"], "rows": [["x"], 5]})", mismatch},
      {R"({"headers": ["a"], "rows": [["x", "y"]]})", mismatch},
      {R"({"headers": [], "rows": []})", range},
  };
  for (const auto& c : loose)
    EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(Json::parse(c.json), en); }), std::vector<std::string>{c.issue})
        << c.json;

  // Loose values become texts; numbers as JavaScript writes them.
  BuiltDeviceWorkbook built = buildDeviceWorkbook(
      Json::parse(R"({"headers": ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", null],
                      "rows": [["服务器", 12.5, "R", 3, "4", true, null]]})"),
      en);
  EXPECT_EQ(built.data.devices.at(0).name, "12.5");
  EXPECT_EQ(built.data.devices.at(0).start, 3);
  EXPECT_EQ(built.data.devices.at(0).model, "true");

  // Invalid settings come first, with all their messages.
  Settings bad = en;
  bad.maxU = 0;
  bad.perRow = 11;
  EXPECT_EQ(issuesOf([&] { buildDeviceWorkbook(Json(nullptr), bad); }).size(), 2u);
}

TEST(DeviceTable, HeadingStyleAndWidths) {
  DeviceTable t = newDeviceTable("en");
  t.headers.push_back("A heading of 18 ch");
  t.headers.push_back("");
  t.rows = {{"Server", "a", "R", "1", "1"}};
  BuiltDeviceWorkbook built = buildDeviceWorkbook(t, settingsIn("en"));
  const Worksheet& s = built.workbook.worksheets[0];
  const double widths[] = {28, 28, 24, 20, 16, 16, 26, 28, 42, 14};
  for (std::uint32_t c = 1; c <= 10; ++c) EXPECT_EQ(s.columns().at(c).width, widths[c - 1]) << c;
  EXPECT_EQ(s.findRow(1)->height, 28);
  const CellStyle& h = s.styleAt(1, 1);
  EXPECT_EQ(h.fill.solidColor, "FF1B2C47");
  EXPECT_TRUE(h.font.bold);
  EXPECT_EQ(h.font.color, "FFFFFFFF");
  EXPECT_EQ(h.font.size, 10);
  EXPECT_EQ(h.font.name, "Microsoft YaHei");
  EXPECT_EQ(h.alignment.vertical, VerticalAlignment::Center);
  EXPECT_EQ(s.findCell(1, 10), nullptr);  // an empty heading leaves its cell empty

  const double zhTW[] = {14, 14, 14, 16, 16, 14, 14, 14};
  BuiltDeviceWorkbook tw = buildDeviceWorkbook(table(newDeviceTable("zh-CN").headers, {{"服务器", "a", "R", "1", "1"}}),
                                               settingsIn("zh-TW"));
  for (std::uint32_t c = 1; c <= 8; ++c) EXPECT_EQ(tw.workbook.worksheets[0].columns().at(c).width, zhTW[c - 1]) << c;
  EXPECT_EQ(tw.workbook.worksheets[0].name(), "設備清單");
}

TEST(DeviceTableFile, WriteAndReadBack) {
  DeviceTable t = newDeviceTable("en");
  t.rows = {{"Server", "a", "R1", "1", "2", "M", "123", "x"}, {}, {"PDU", "b", "R1", "3", "3"}};
  WrittenDeviceTable written = writeDeviceTable(t, defaultSettings());
  EXPECT_EQ(written.data.devices.size(), 2u);
  EXPECT_EQ(written.data.devices[1].sourceRow, 3);
  DeviceTable back = readDeviceTable(written.bytes, "zh-CN");
  EXPECT_EQ(back.sourceSheetName, "设备列表");
  EXPECT_EQ(back.headers, newDeviceTable("zh-CN").headers);
  EXPECT_EQ(back.rows, (std::vector<std::vector<std::string>>{{"Server", "a", "R1", "1", "2", "M", "123", "x"},
                                                               {"PDU", "b", "R1", "3", "3", "", "", ""}}));
  const Workbook book = readWorkbook(written.bytes);
  EXPECT_EQ(book.worksheets[0].frozenRows(), 1u);
  EXPECT_EQ(book.worksheets[0].valueAt(2, 4), numberValue(1));
  EXPECT_EQ(book.worksheets[0].valueAt(2, 7), textValue("123"));
}
