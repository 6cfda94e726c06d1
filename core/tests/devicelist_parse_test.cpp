// The device sheet rules, on worksheets built in memory.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input_error_support.hpp"
#include "velmora/devicelist.hpp"

using namespace velmora;
using ooxml::CellValue;

namespace {

// Checks how a worksheet turns into devices, racks and types, or into a list of issues. Most cases
// build a sheet in memory with sheetOf, run parseDeviceSheet through the local issuesOf and
// compare the complete result, so wording, row numbers and order are all pinned. The first tests
// cover single cells, the middle ones headings, rows and limits, and the last ones JSON, huge
// merged ranges and parsing from a workbook that is handed over.
CellValue T(const char* s) { return ooxml::textValue(s); }
CellValue N(double d) { return ooxml::numberValue(d); }
// Marks a cell to leave out: sheetOf skips it, and the values after it keep their columns.
const CellValue None{};

// The order fixes what each position in a row literal means: type, name, rack, start U, end U,
// model, serial, description in columns 1 to 8.
const std::vector<CellValue> kHeadings = {T("设备类型"), T("设备名称"), T("机柜名称"), T("开始U位"),
                                          T("结束U位"),  T("型号"),     T("序列号"),   T("设备说明")};

// A sheet with the standard headings in row 1 and the given rows from row 2 on; a row
// given as empty is left out of the sheet entirely.
ooxml::Worksheet sheetOf(const std::vector<std::vector<CellValue>>& rows,
                         const std::vector<CellValue>& headings = kHeadings) {
  ooxml::Worksheet sheet("设备列表");
  // Vectors count from 0 and sheets from 1, so c becomes column c + 1. Below, rows[0] lands in
  // sheet row 2, which is why the first data row is reported as row 2.
  for (std::size_t c = 0; c < headings.size(); ++c)
    if (ooxml::hasValue(headings[c])) sheet.setValue(1, c + 1, headings[c]);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (ooxml::hasValue(rows[r][c])) sheet.setValue(r + 2, c + 1, rows[r][c]);
  return sheet;
}

// The rack comes first here because the overlap cases vary it most, but the cells go out in column
// order. Model, serial and description are left out, and start and end are number cells, not text.
std::vector<CellValue> dev(const char* rack, double start, double end, const char* name = "d",
                           const char* type = "服务器") {
  return {T(type), T(name), T(rack), N(start), N(end)};
}

// Turns a refusal into something comparable. The parsed data is dropped, so an empty result means
// the sheet was accepted; an exception other than InputError passes through and fails the test.
std::vector<std::string> issuesOf(const ooxml::Worksheet* sheet, double maxU = 42, const char* lang = "zh-CN") {
  try {
    parseDeviceSheet(sheet, maxU, lang);
  } catch (const InputError& e) {
    return e.issues();
  }
  return {};
}

}  // namespace

TEST(CellText, EveryValueShape) {
  using namespace ooxml;
  struct Case {
    CellValue value;
    const char* text;
  };
  // Trimming also takes Unicode spaces and the line separator, but only at the ends. Rich text is
  // joined before it is trimmed, so " web" and "-01 " give "web-01". Dates and errors read as
  // empty, both in a cell and as the result of a formula, and so does a formula without a result.
  const Case cases[] = {
      {None, ""},
      {T("  a b \n"), "a b"},
      {T("\u3000x\u00a0"), "x"},
      {T("服务器 \u2003"), "服务器"},
      {T("\u2028服务器"), "服务器"},
      {T("\U0001F600 x \U0001F600"), "\U0001F600 x \U0001F600"},
      {T("é"), "é"},
      {T("\xE3\x80"), "\xE3\x80"},  // malformed bytes are kept as they are
      {N(12), "12"},
      {N(123456), "123456"},
      {N(1.5), "1.5"},
      {N(0.1), "0.1"},
      {N(1e21), "1e+21"},
      {N(1e-7), "1e-7"},
      {N(-3), "-3"},
      {booleanValue(true), "true"},
      {booleanValue(false), "false"},
      {CellValue{DateValue{45000}}, ""},
      {CellValue{ErrorValue{"#N/A"}}, ""},
      {CellValue{RichText{{{" web"}, {"-01 "}}}}, "web-01"},
      {CellValue{Hyperlink{" site ", "https://example.invalid/"}}, "site"},
      {CellValue{Formula{"A1", FormulaResult{std::string(" r1 ")}}}, "r1"},
      {CellValue{Formula{"1+1", FormulaResult{2.0}}}, "2"},
      {CellValue{Formula{"TRUE()", FormulaResult{true}}}, "true"},
      {CellValue{Formula{"A1", FormulaResult{}}}, ""},
      {CellValue{Formula{"TODAY()", FormulaResult{DateValue{45000}}}}, ""},
      {CellValue{Formula{"1/0", FormulaResult{ErrorValue{"#DIV/0!"}}}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cellText(c.value), c.text) << c.text;
}

// The result is empty unless the trimmed text is made of ASCII digits alone. Leading zeros are
// fine ("007" is 7) and zero is let through, because the range check belongs to the sheet parser.
TEST(UPosition, OnlyPlainDigits) {
  struct Case {
    CellValue value;
    std::optional<std::int64_t> expected;
  };
  // The largest accepted value is 9007199254740991, or 2^53 − 1, up to which a double holds each
  // integer exactly; one more is refused, as text and as a number. The full-width digit is refused
  // too.
  const Case cases[] = {
      {T("007"), 7},      {T("0"), 0},           {N(5), 5},        {T(" 12 "), 12},
      {N(5.5), {}},       {T("5.0"), {}},        {T("+5"), {}},    {T("-1"), {}},
      {T("1e3"), {}},     {T("５"), {}},         {T(""), {}},      {None, {}},
      {T("abc"), {}},     {N(1e21), {}},         {N(-1), {}},      {ooxml::booleanValue(true), {}},
      {T("9007199254740991"), 9007199254740991}, {T("9007199254740992"), {}},
      {T("99999999999999999999999"), {}},
      // Numbers read as the digits of their text would.
      {N(0), 0},          {N(-0.0), 0},          {N(1e-7), {}},    {N(1e20), {}},
      {N(9007199254740991.0), 9007199254740991}, {N(9007199254740992.0), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseUPosition(c.value), c.expected) << cellText(c.value);
}

TEST(DeviceSheet, ValidListGroupsRacksAndTypes) {
  // The empty second entry leaves sheet row 3 out, so the second device must report row 4. Start
  // and end may be text or numbers, and the numeric serial has to come back as the text "123456".
  auto sheet = sheetOf({
      {T("服务器"), T("web-01"), T("R1"), N(1), N(2), T("Dell"), N(123456), T("front")},
      {},
      {T("Server"), T("web-02"), T("R2"), T("10"), T("12")},
      {T("服务器"), T("db"), T("R1"), N(10), N(12)},
      {T("Storage Device"), T("nas"), T("r1"), N(1), N(2)},
  });
  const DiagramData data = parseDeviceSheet(&sheet);
  ASSERT_EQ(data.devices.size(), 4u);
  // Device lists its description before model and serial, while the sheet has it after them, so
  // the last texts here are not in column order.
  EXPECT_EQ(data.devices[0], (Device{"服务器", "web-01", "R1", 1, 2, "front", "Dell", "123456", 2}));
  EXPECT_EQ(data.devices[1].sourceRow, 4);
  // Racks come in order of first appearance, and names differ by case: "R1" and "r1" are two
  // racks. Type texts are not unified either, so "服务器" and "Server" both stay in the list.
  ASSERT_EQ(data.racks.size(), 3u);
  EXPECT_EQ(data.racks[0].name, "R1");
  EXPECT_EQ(data.devicesOf(data.racks[0])[0].name, "db");  // end U high to low
  EXPECT_EQ(data.devicesOf(data.racks[0])[1].name, "web-01");
  EXPECT_EQ(data.racks[1].name, "R2");
  EXPECT_EQ(data.racks[2].name, "r1");
  EXPECT_EQ(data.types, (std::vector<std::string>{"服务器", "Server", "Storage Device"}));
}

TEST(DeviceSheet, ControlCharactersInDeviceTextsBecomeReplacementCharacters) {
  // The explicit length 6 keeps the NUL, which would otherwise end the string. The literal is
  // split because "\001" would be read as one octal escape instead of a NUL followed by "01".
  auto sheet = sheetOf({
      {T("服务器"), ooxml::textValue(std::string("web\0" "01", 6)), T("R\x01"), N(1), N(2), T("M\x1F"), T("S"), T("a\nb")},
  });
  const DiagramData data = parseDeviceSheet(&sheet);
  ASSERT_EQ(data.devices.size(), 1u);
  // The bytes EF BF BD are U+FFFD in UTF-8, one for each control character. The line feed in the
  // description is kept. The literal is split again so that the hex escape does not swallow "01".
  EXPECT_EQ(data.devices[0], (Device{"服务器", "web\xEF\xBF\xBD" "01", "R\xEF\xBF\xBD", 1, 2, "a\nb", "M\xEF\xBF\xBD", "S", 2}));
  EXPECT_EQ(data.racks[0].name, "R\xEF\xBF\xBD");
  // Data that comes back as JSON takes the same replacement.
  Json device = deviceToJson(data.devices[0]);
  device["name"] = std::string("x\0y", 3);
  EXPECT_EQ(deviceFromJson(device).name, "x\xEF\xBF\xBDy");
}

TEST(DeviceSheet, SheetAndHeadingIssues) {
  // A null sheet is a valid argument: it is what findDeviceSheet returns when no sheet matches,
  // and it must end in an issue the user can act on.
  EXPECT_EQ(issuesOf(nullptr, 42, "en"),
            std::vector<std::string>{"Equipment sheet not found. Name it \"Equipment List\", \"设备列表\" or \"設備列表\"."});

  struct Case {
    std::vector<CellValue> headings;
    const char* lang;
    std::vector<std::string> expected;
  };
  // Headings match in either language, with case, underscores and inner spaces ignored, so
  // "START_U" is accepted and "备 注" repeats "备注". "Device Name" after "设备名称" is a duplicate too,
  // since both name the same column. Duplicates are listed before missing columns, and "Type"
  // alone does not name the type column.
  const Case cases[] = {
      {{T("Equipment Type"), T("device name"), T("Rack"), T("START_U"), T("End U Position")}, "zh-CN", {}},
      {{T("设备类型"), T("设备名称"), T("Device Name"), T("机柜名称"), T("开始U位"), T("结束U位")},
       "en",
       {"Row 1: duplicate column \"Device Name\"."}},
      {{T("设备类型"), T("设备名称"), T("机柜名称"), T("开始U位"), T("结束U位"), T("备注"), T("备 注")},
       "zh-CN",
       {"第 1 行：“备注”列重复。"}},
      {{T("设备类型"), T("设备名称"), T("开始U位")},
       "zh-TW",
       {"第 1 列：缺少必填欄「機櫃名稱」。", "第 1 列：缺少必填欄「結束U位置」。"}},
      {{T("Type"), T("设备名称"), T("设备名称"), T("机柜名称"), T("开始U位"), T("结束U位")},
       "zh-CN",
       {"第 1 行：“设备名称”列重复。", "第 1 行：缺少必填列“设备类型”。"}},
      // Heading cells with no text name no column.
      {{T("设备类型"), T("设备名称"), T("机柜名称"), T("开始U位"), T("结束U位"), T("  "),
        CellValue{ooxml::DateValue{1}}, T(" ")},
       "zh-CN",
       {}},
  };
  for (const auto& c : cases) {
    // Under the three headings of the zh-TW case this row puts "R1" into the start column, yet
    // only the two heading issues are expected: rows are not checked once the headings have
    // failed.
    auto sheet = sheetOf({dev("R1", 1, 2)}, c.headings);
    EXPECT_EQ(issuesOf(&sheet, 42, c.lang), c.expected) << c.expected.size();
  }
}

TEST(DeviceSheet, MergedHeadingIsADuplicate) {
  auto sheet = sheetOf({dev("R1", 1, 2)}, {T("设备类型"), T("设备名称"), T("机柜名称"), T("开始U位"), T("结束U位")});
  sheet.setValue(1, 6, T("型号"));
  // Column 7 holds nothing of its own; the merge makes it read as column 6, so the heading occurs
  // twice.
  sheet.merge(1, 6, 1, 7);
  EXPECT_EQ(issuesOf(&sheet), std::vector<std::string>{"第 1 行：“型号”列重复。"});
}

TEST(DeviceSheet, RowIssues) {
  struct Case {
    std::vector<std::vector<CellValue>> rows;
    std::vector<std::string> expected;
  };
  // In the first overlap case row 4 wants U3–U11: U3 belongs to row 2 (U1–U4) and U10 to row 3
  // (U10–U12), so the issue names 2, 3. With those two rows swapped it names 3, 2. Row 5 then
  // takes U5–U9 without an issue, although row 4 asked for them. Rack names are trimmed before
  // comparing, so " R1 " meets "R1", while "r1" is another rack.
  const Case cases[] = {
      // Start 0: the range issue, not the positive-integer one.
      {{{T("服务器"), T("a"), T("R1"), T("0"), T("3")}},
       {"第 2 行：U 位范围 0–3 无效，需满足 1 ≤ 开始 ≤ 结束 ≤ 42。"}},
      {{{T("服务器"), T("a"), T("R1"), T("abc"), T("")}},
       {"第 2 行：开始U位必须是正整数。", "第 2 行：结束U位必须是正整数。"}},
      {{{T("服务器"), T("a"), T("R1"), N(5), N(2)}}, {"第 2 行：U 位范围 5–2 无效，需满足 1 ≤ 开始 ≤ 结束 ≤ 42。"}},
      {{{T("服务器"), T("a"), T("R1"), N(40), N(45)}}, {"第 2 行：U 位范围 40–45 无效，需满足 1 ≤ 开始 ≤ 结束 ≤ 42。"}},
      // Text only in a column the reader does not use: not blank.
      {{{None, None, None, None, None, None, None, None, T("note")}},
       {"第 2 行：设备类型不能为空。", "第 2 行：设备名称不能为空。", "第 2 行：机柜名称不能为空。",
        "第 2 行：开始U位必须是正整数。", "第 2 行：结束U位必须是正整数。"}},
      // A date in the name column reads as empty.
      {{{T("服务器"), CellValue{ooxml::DateValue{45000}}, T("R1"), N(1), N(2)}}, {"第 2 行：设备名称不能为空。"}},
      // Overlaps name the rows in the order their positions are met; the row claims nothing.
      {{dev("R1", 1, 4), dev("R1", 10, 12), dev("R1", 3, 11), dev("R1", 5, 9)},
       {"第 4 行：R1 的 U3–U11 与第 2, 3 行设备重叠。"}},
      {{dev("R1", 10, 12), dev("R1", 1, 4), dev("R1", 3, 11)}, {"第 4 行：R1 的 U3–U11 与第 3, 2 行设备重叠。"}},
      {{dev("R1", 1, 4), dev("r1", 1, 4), dev(" R1 ", 4, 4)}, {"第 4 行：R1 的 U4–U4 与第 2 行设备重叠。"}},
      // A row without a type still claims its positions.
      {{{None, T("a"), T("R1"), N(1), N(2)}, dev("R1", 2, 3)},
       {"第 2 行：设备类型不能为空。", "第 3 行：R1 的 U2–U3 与第 2 行设备重叠。"}},
      // A row with no rack claims nothing.
      {{{T("服务器"), T("a"), None, N(1), N(2)}, dev("R1", 1, 2)}, {"第 2 行：机柜名称不能为空。"}},
      // Headings only.
      {{}, {"“设备列表”没有设备数据。请从第 2 行开始填写。"}},
      // Rows holding only spaces, dates, errors, formulas without result or styled cells are blank.
      {{{T("  "), CellValue{ooxml::DateValue{1}}, CellValue{ooxml::ErrorValue{"#REF!"}},
         CellValue{ooxml::Formula{"A1", {}}}}},
       {"“设备列表”没有设备数据。请从第 2 行开始填写。"}},
  };
  for (const auto& c : cases) {
    auto sheet = sheetOf(c.rows);
    // The guard keeps expected[0] from being read out of an empty vector.
    EXPECT_EQ(issuesOf(&sheet), c.expected) << (c.expected.empty() ? "" : c.expected[0]);
  }
}

TEST(DeviceSheet, MessagesInEnglishNameStandardHeadings) {
  // Row 2 ends at U50, above 42, but its start is no number, so no range issue follows for it. Row
  // 3 is out of range, and row 5 meets row 4 at U2.
  auto sheet = sheetOf({{None, T("a"), T("R1"), T("x"), N(50)}, dev("R1", 40, 45), dev("R1", 1, 2), dev("R1", 2, 3)},
                       {T("Device Type"), T("Device Name"), T("Rack"), T("Start U"), T("End U")});
  EXPECT_EQ(issuesOf(&sheet, 42, "en"),
            (std::vector<std::string>{"Row 2: Device Type is required.", "Row 2: Start U must be a positive integer.",
                                      "Row 3: invalid U range 40–45; require 1 ≤ Start U ≤ End U ≤ 42.",
                                      "Row 5: R1 U2–U3 overlaps equipment in row(s) 4."}));
}

TEST(DeviceSheet, MergedRackCellAndBlankRowsKeepSheetRowNumbers) {
  auto sheet = sheetOf({dev("R9", 1, 2, "a")});
  // Rows 10 and 11 are filled by hand to leave a gap after row 2. Row 11 gets no rack value of its
  // own.
  sheet.setValue(10, 1, T("服务器"));
  sheet.setValue(10, 2, T("b"));
  sheet.setValue(10, 3, T("R9"));
  sheet.setValue(10, 4, N(3));
  sheet.setValue(10, 5, N(4));
  sheet.setValue(11, 1, T("服务器"));
  sheet.setValue(11, 2, T("c"));
  sheet.setValue(11, 4, N(5));
  sheet.setValue(11, 5, N(6));
  sheet.merge(10, 3, 11, 3);  // the rack cell of row 11 is covered by row 10's
  // This row and the styled one below exist in the sheet without holding text. They must neither
  // become devices nor raise issues.
  sheet.markRow(5);
  sheet.setStyle(6, 2, ooxml::CellStyle{});
  const DiagramData data = parseDeviceSheet(&sheet);
  ASSERT_EQ(data.devices.size(), 3u);
  EXPECT_EQ(data.devices[2].rack, "R9");
  // The number is the row in the sheet, not a count of the devices read, so users can find the row
  // again.
  EXPECT_EQ(data.devices[2].sourceRow, 11);
  EXPECT_EQ(data.racks.size(), 1u);
}

TEST(DeviceSheet, RowLimitCountsFormattedRows) {
  auto sheet = sheetOf({dev("R1", 1, 2)});
  // The row exists but has no value. With the heading in row 1, rows 2 to 10001 make up the 10000
  // allowed, so 10002 is the first row too many and 10001 below still fits.
  sheet.markRow(10002);
  EXPECT_EQ(issuesOf(&sheet, 42, "en"), std::vector<std::string>{"Equipment exceeds 10000 rows. Split the file."});
  auto fits = sheetOf({dev("R1", 1, 2)});
  fits.markRow(10001);
  EXPECT_TRUE(issuesOf(&fits).empty());
  // Rows past 10001 are never read.
  auto beyond = sheetOf({dev("R1", 1, 2)});
  // If this row were read, its lone text would add issues for the empty fields; a size of 1 shows
  // that only the limit is reported.
  beyond.setValue(10002, 1, T("x"));
  EXPECT_EQ(issuesOf(&beyond).size(), 1u);
}

TEST(DeviceSheet, IssueCapAndNotice) {
  // 100 issues exactly: no notice.
  std::vector<std::vector<CellValue>> rows;
  // U50–U51 lies above the capacity of 42, giving one range issue per row. Rows out of range claim
  // no positions, so the identical ranges add no overlap issues.
  for (int i = 0; i < 100; ++i) rows.push_back({T("服务器"), T("a"), T("R1"), N(50), N(51)});
  auto exact = sheetOf(rows);
  auto issues = issuesOf(&exact);
  ASSERT_EQ(issues.size(), 100u);
  EXPECT_EQ(issues.back(), "第 101 行：U 位范围 50–51 无效，需满足 1 ≤ 开始 ≤ 结束 ≤ 42。");
  // From 99 to 104 in one row: cut to 100 and the notice added; later rows are not read.
  rows.resize(99);
  // This is sheet row 101, and it fails on type, name, rack, start and end. 99 + 5 makes 104, of
  // which only the type issue fits under the cap.
  rows.push_back({None, None, None, T("x"), T("y"), None, None, None, T("z")});
  rows.push_back({None, T("never read")});
  auto over = sheetOf(rows);
  issues = issuesOf(&over, 42, "en");
  // The notice comes on top of the 100 issues, hence 101 entries.
  ASSERT_EQ(issues.size(), 101u);
  EXPECT_EQ(issues[99], "Row 101: Device Type is required.");
  EXPECT_EQ(issues[100], "More than 100 errors; showing the first 100.");
}

TEST(DeviceSheet, DeviceSheetByName) {
  ooxml::Workbook book;
  book.addWorksheet("Notes");
  book.addWorksheet("DEVICE_LIST");
  book.addWorksheet("设备列表");
  ASSERT_NE(findDeviceSheet(book), nullptr);
  // The earlier sheet is taken although a later one is called exactly "设备列表": position in the
  // workbook decides here.
  EXPECT_EQ(findDeviceSheet(book)->name(), "DEVICE_LIST");
  ooxml::Workbook none;
  none.addWorksheet("Sheet1");
  EXPECT_EQ(findDeviceSheet(none), nullptr);
}

TEST(DiagramDataJson, RoundTripAndLenientReading) {
  auto sheet = sheetOf({dev("R1", 1, 2, "a"), dev("R2", 3, 4, "b", "Other"), dev("R1", 5, 9, "c")});
  const DiagramData data = parseDeviceSheet(&sheet);
  const Json json = diagramDataToJson(data);
  EXPECT_EQ(json["devices"][0].dump(),
            R"({"type":"服务器","name":"a","rack":"R1","start":1,"end":2,"description":"","model":"","serial":"","sourceRow":2})");
  // Inside a rack the devices run from high to low, so "c" at U9 comes before "a" at U2.
  EXPECT_EQ(json["racks"][0]["devices"][0]["name"], "c");
  EXPECT_EQ(diagramDataFromJson(json), data);
  // Records coming back from a page may be partial or mistyped: nothing throws.
  const Device d = deviceFromJson(Json::parse(R"({"name": 5, "start": "3", "end": 4.5, "rack": "R", "sourceRow": 7})"));
  // A field of the wrong kind falls back to empty or 0: the number as a name, the text "3" as a
  // start and the fraction 4.5 as an end. The usable rack and sourceRow are kept.
  EXPECT_EQ(d, (Device{"", "", "R", 0, 0, "", "", "", 7}));
  EXPECT_TRUE(diagramDataFromJson(Json("x")).devices.empty());
}

TEST(DeviceSheet, RowsAndHeadingsMergedAcrossTheWholeSheet) {
  // A title merged over every column of row 1: every covered column repeats the heading;
  // the issues stop at 100 and the notice, as for rows.
  ooxml::Worksheet title("设备列表");
  title.setValue(1, 1, T("设备类型"));
  // Only the first cell has a value; each further column reads the same heading through the merge.
  title.merge(1, 1, 1, ooxml::kMaxColumns);
  const auto issues = issuesOf(&title);
  ASSERT_EQ(issues.size(), 101u);
  EXPECT_EQ(issues[0], "第 1 行：“设备类型”列重复。");
  EXPECT_EQ(issues[100], "错误超过 100 条，仅显示前 100 条。");

  // A value merged over every column of every row is read in bounded time.
  auto wide = sheetOf({dev("R1", 1, 2)});
  wide.setValue(3, 1, T("服务器"));
  // The merged text also fills the start column, so type, name and rack pass while the start does
  // not parse. Reading has to stop at the row limit and the issue cap instead of walking the full
  // range.
  wide.merge(3, 1, ooxml::kMaxRows, ooxml::kMaxColumns);
  const auto rowIssues = issuesOf(&wide);
  ASSERT_EQ(rowIssues.size(), 101u);
  // The row limit issue comes first and does not end the reading: the rows inside the limit are
  // still checked.
  EXPECT_EQ(rowIssues[0], "设备行数超过 10000 行，请拆分文件。");
  EXPECT_EQ(rowIssues[1], "第 3 行：开始U位必须是正整数。");
}

TEST(DeviceSheet, AWorkbookGivenUpReadsAsItsSheet) {
  // The texts move out of the cells of a workbook the caller gives up; the list and the
  // issues are those of the sheet read in place, with merged cells, spaces and controls.
  auto merged = sheetOf({dev("a rack with a long name", 1, 2, "first device of the rack"),
                         dev("", 3, 4, "second device of the rack")});
  // Both rows take their rack from the cell in row 2. Moving that text out for the first device
  // must not leave the second one without a rack.
  merged.merge(2, 3, 3, 3);
  auto spaced = sheetOf({{T("  服务器  "), T("web\x01-01 long name"), T(" R1"), T("1"), N(2), T("型号 one"),
                          T("SN-0001-long-serial"), T("a\nlong description ")},
                         dev("R1", 3, 4, "second device name", "网络设备 long")});
  auto refused = sheetOf({dev("R1", 1, 2, "a device"), {T("服务器"), T(""), T("R1"), T("x"), N(50)},
                          dev("R1", 2, 3, "an overlapping device")});
  ooxml::Worksheet other("Sheet1");
  const ooxml::Worksheet* sheets[] = {&merged, &spaced, &refused, &other};
  for (const ooxml::Worksheet* sheet : sheets) {
    ooxml::Workbook book;
    book.worksheets.push_back(*sheet);
    const ooxml::Worksheet* found = findDeviceSheet(book);
    auto inPlace = [&] { return parseDeviceSheet(found, 42, "en"); };
    // Each call gives up a fresh copy, so book stays intact, found keeps pointing into it, and the
    // lambda can run a second time.
    auto givenUp = [&] { return parseDeviceWorkbook(ooxml::Workbook(book), 42, "en"); };
    // The qualified name picks the helper that takes a callable; the local issuesOf takes a sheet.
    const auto issues = velmora::testing::issuesOf(inPlace);
    EXPECT_EQ(velmora::testing::issuesOf(givenUp), issues) << sheet->name();
    // Data is compared only when there are no issues, because otherwise both calls would throw.
    if (issues.empty()) EXPECT_EQ(givenUp(), inPlace()) << sheet->name();
  }
}
