// The Excel drawing workbook as a model: layout, cells, styles, merges and notes.
#include <gtest/gtest.h>

#include "sheet_test_support.hpp"

#include <string>
#include <vector>

#include "velmora/colors.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/ooxml/worksheet.hpp"

using namespace velmora;
using namespace velmora::ooxml;
using sheet_test::hasMerge;
using sheet_test::text;
using velmora::exports::buildExcelDiagram;
using velmora::exports::deviceLabelFontSize;

namespace {

// Checks the workbook drawn from device data, mostly as a model in memory and finally after
// writing it out and reading it back. Tests build their devices with the helpers here, pass them
// with settings to buildExcelDiagram, and look up cells, styles, merges and notes at fixed
// addresses. The first sheet holds the drawing and the second the list of devices. The expected
// rows depend on the legend size, the capacity and whether rack statistics are shown.
Device device(std::string type, std::string name, std::string rack, int start, int end, std::string model = {},
              std::string serial = {}, std::string description = {}, int row = 0) {
  Device d;
  d.type = std::move(type);
  d.name = std::move(name);
  d.rack = std::move(rack);
  d.start = start;
  d.end = end;
  d.model = std::move(model);
  d.serial = std::move(serial);
  d.description = std::move(description);
  d.sourceRow = row;
  return d;
}

// `racks` racks with one 1 U device each, types cycling over `types` distinct texts.
DiagramData grid(int racks, int types) {
  std::vector<Device> devices;
  // Running to the larger count makes each rack and each type occur. Dividing by racks moves up
  // one U after each full pass, so no two devices collide: with 2 racks, device 2 goes to R0 at
  // U2.
  for (int i = 0; i < std::max(racks, types); ++i)
    devices.push_back(device("T" + std::to_string(i % types), "d" + std::to_string(i),
                             "R" + std::to_string(i % racks), 1 + i / racks, 1 + i / racks, {}, {}, {}, i + 2));
  return makeDiagramData(std::move(devices));
}


}  // namespace

TEST(ExcelDiagram, LabelFontSize) {
  struct Case {
    std::vector<std::string> lines;
    int rows;
    double size;
  };
  // The expected sizes are the smallest of three limits: 9, a height limit of 1.2 per line, and a
  // width limit of 145. Two lines in one row give 19 / 2.4. Twenty Chinese characters count 1
  // each, giving 145 / 20, while fifty ASCII characters count 0.6 each, giving 145 / 30.
  const Case cases[] = {
      {{"Dell R760", "设备1"}, 1, 19 / 2.4},
      {{"Dell R760 123456", "db", "x"}, 1, 19 / 3.6},
      {{"一二三四五六七八九十一二三四五六七八九十"}, 2, 145.0 / 20},
      {{"web"}, 1, 9},
      {{"a-very-long-ascii-device-name-with-many-characters"}, 10, 145 / (50 * 0.6)},
  };
  for (const auto& c : cases) EXPECT_NEAR(deviceLabelFontSize(c.lines, c.rows), c.size, 1e-12) << c.lines[0];
  // The tolerance above would hide a change in the last digits, so this pins the exact double.
  EXPECT_EQ(deviceLabelFontSize({"Dell R760", "设备1"}, 1), 7.916666666666667);
}

TEST(ExcelDiagram, LayoutAndPrintArea) {
  struct Case {
    int racks, types, perRow;
    bool stats;
    int maxU;
    // A rack takes three columns, with one more between neighbours, so n racks per row end at
    // column 4n − 1: 19 or S for 5, 3 or C for 1, and 39 or AM for 10.
    const char* lastColumn;
    // The legend starts in row 5 and is followed by an empty row. With five entries to a row, 8
    // types fill rows 5 and 6 and the racks start at 8. The pitch is the capacity plus 5, or plus
    // 4 without statistics. Eight racks make two rack rows, so printing ends at 8 + 2 × 47 − 2 =
    // 100.
    std::uint32_t firstRackRow, pitch, printLastRow;
  };
  const Case cases[] = {
      {8, 8, 5, true, 42, "S", 8, 47, 100},   // the worked example
      {3, 1, 1, true, 42, "C", 7, 47, 7 + 3 * 47 - 2},
      {4, 2, 5, false, 42, "S", 7, 46, 7 + 46 - 2},
      {12, 12, 5, true, 10, "S", 9, 15, 9 + 3 * 15 - 2},
      {2, 2, 10, true, 42, "AM", 7, 47, 7 + 47 - 2},
  };
  for (const auto& c : cases) {
    Settings s = defaultSettings();
    s.perRow = c.perRow;
    s.showRackStats = c.stats;
    s.maxU = c.maxU;
    const DiagramData data = grid(c.racks, c.types);
    const auto layout = exports::diagramLayout(data, s);
    EXPECT_EQ(columnName(layout.lastColumn), c.lastColumn);
    EXPECT_EQ(layout.firstRackRow, c.firstRackRow);
    EXPECT_EQ(layout.pitch, c.pitch);
    Workbook book = buildExcelDiagram(data, s);
    const Worksheet& sheet = book.worksheets[0];
    // Must be an assertion that stops the test, since the optional is dereferenced next.
    ASSERT_TRUE(sheet.printArea());
    EXPECT_EQ(rangeReference(*sheet.printArea()), std::string("A1:") + c.lastColumn + std::to_string(c.printLastRow))
        << c.racks << "/" << c.perRow;
    // Title and summary span the whole layout width; the first rack header is row T.
    EXPECT_TRUE(hasMerge(sheet, CellRange{1, 1, 1, layout.lastColumn}));
    EXPECT_TRUE(hasMerge(sheet, CellRange{2, 1, 2, layout.lastColumn}));
    EXPECT_EQ(text(sheet, c.firstRackRow, 1), "R0");
    // The last used row is T + R × H − 4: the U-1 row of the last rack row.
    EXPECT_EQ(sheet.rowCount(), c.printLastRow - 2);
  }
}

TEST(ExcelDiagram, DrawingSheetCellsAndStyles) {
  Settings s = defaultSettings();
  // The colour is set for the Chinese type only, yet the "Server" device below has to take it too.
  s.colors["服务器"] = "#abcdef";
  const DiagramData data = makeDiagramData({
      device("服务器", "web-01", "A", 1, 2, "Dell R760", "SN1", "front", 2),
      device("Voice Device", "pbx", "A", 10, 10, {}, {}, {}, 3),
      device("Server", "full", "B", 1, 42, {}, {}, {}, 4),
  });
  Workbook book = buildExcelDiagram(data, s);
  ASSERT_EQ(book.worksheets.size(), 2u);
  EXPECT_EQ(book.properties.creator, "Velmora");
  const Worksheet& sheet = book.worksheets[0];
  EXPECT_EQ(sheet.name(), "机柜图");
  EXPECT_EQ(book.worksheets[1].name(), "设备明细");
  EXPECT_FALSE(sheet.showGridLines());
  EXPECT_EQ(sheet.pageSetup().paperSize, 9u);
  EXPECT_EQ(sheet.pageSetup().orientation, Orientation::Landscape);
  EXPECT_TRUE(sheet.pageSetup().fitToPage);
  EXPECT_EQ(sheet.pageSetup().fitToWidth, 1u);
  // Zero leaves the height open: the drawing is one page wide and as many pages tall as needed.
  EXPECT_EQ(sheet.pageSetup().fitToHeight, 0u);

  // Title, summary and legend.
  EXPECT_EQ(text(sheet, 1, 1), "机房机柜图");
  EXPECT_EQ(sheet.styleAt(1, 1).font.size, 19);
  // Colours are stored with a leading FF for full opacity, so a setting of "#abcdef" becomes
  // "FFABCDEF".
  EXPECT_EQ(sheet.styleAt(1, 1).font.color, "FF14233C");
  EXPECT_EQ(sheet.findRow(1)->height, 36);
  EXPECT_EQ(text(sheet, 2, 1), "2 个机柜  ·  3 台设备  ·  每柜 42U");
  EXPECT_EQ(text(sheet, 4, 1), "设备类型图例");
  // Three types: "服务器" and 'Server' are two entries with the same label and colour.
  EXPECT_EQ(text(sheet, 5, 1), "服务器");
  // Legend entries sit four columns apart, in line with the racks below.
  EXPECT_EQ(text(sheet, 5, 5), "Voice Device");
  EXPECT_EQ(text(sheet, 5, 9), "服务器");
  EXPECT_TRUE(hasMerge(sheet, CellRange{5, 9, 5, 11}));
  EXPECT_EQ(sheet.styleAt(5, 1).fill.solidColor, "FFABCDEF");
  EXPECT_EQ(sheet.styleAt(5, 9).fill.solidColor, "FFABCDEF");
  EXPECT_EQ(sheet.styleAt(5, 11).fill.solidColor, "FFABCDEF");  // covered cells share the style
  EXPECT_EQ(sheet.styleAt(5, 5).fill.solidColor, "FF6C86BF");

  // Rack A: header row 7, statistics row 8, U42 in row 9, U1 in row 50.
  EXPECT_EQ(text(sheet, 7, 1), "A");
  EXPECT_TRUE(hasMerge(sheet, CellRange{7, 1, 7, 3}));
  EXPECT_EQ(sheet.styleAt(7, 3).fill.solidColor, "FF1B2C47");
  EXPECT_EQ(text(sheet, 8, 2), "2 台设备 · 42U");
  EXPECT_EQ(sheet.styleAt(8, 2).font.size, 9);
  EXPECT_FALSE(hasValue(sheet.valueAt(8, 1)));
  // U42 is in row 9, so a unit u sits in row 51 − u: U1 in 50, U10 in 41, and U1–U2 in rows 49 and
  // 50. The numbers stand on both sides of the devices, in columns 1 and 3.
  EXPECT_EQ(sheet.valueAt(9, 1), numberValue(42));
  EXPECT_EQ(sheet.valueAt(50, 3), numberValue(1));
  EXPECT_EQ(sheet.styleAt(50, 1).fill.solidColor, "FFF1F5F9");
  EXPECT_EQ(sheet.styleAt(50, 1).border, Border::all(BorderStyle::Thin, "FFE0E7EF"));
  EXPECT_EQ(sheet.styleAt(20, 2).fill.solidColor, "FFF8FAFC");  // an empty U
  EXPECT_EQ(sheet.findRow(50)->height, 23);

  // web-01 at U1–U2: rows 49–50 merged, label lines, bold white, computed size.
  EXPECT_TRUE(hasMerge(sheet, CellRange{49, 2, 50, 2}));
  // Model and serial share the first line, then come the name and the description.
  EXPECT_EQ(text(sheet, 49, 2), "Dell R760 SN1\nweb-01\nfront");
  const CellStyle& box = sheet.styleAt(49, 2);
  EXPECT_EQ(box.fill.solidColor, "FFABCDEF");
  EXPECT_TRUE(box.font.bold);
  EXPECT_EQ(box.font.color, "FFFFFFFF");
  EXPECT_EQ(box.font.name, "Microsoft YaHei");
  EXPECT_EQ(box.font.size, 9);  // the width and height limits are both above 9
  EXPECT_TRUE(box.alignment.wrapText);
  // The covered cell of the merge carries the same style as the first one.
  EXPECT_EQ(sheet.styleAt(50, 2), box);
  // pbx at U10 alone: not merged.
  EXPECT_EQ(text(sheet, 41, 2), "pbx");
  EXPECT_FALSE(sheet.mergedRangeAt(41, 2));
  // Rack B fills its whole 42 U: one box over 42 rows, columns 5 to 7.
  EXPECT_TRUE(hasMerge(sheet, CellRange{9, 6, 50, 6}));
  EXPECT_EQ(sheet.styleAt(9, 6).fill.solidColor, "FFABCDEF");
  EXPECT_TRUE(sheet.notes().empty());

  // Column widths: two racks, five positions per row: only the used blocks get widths.
  const auto& columns = sheet.columns();
  // Each rack block is 3.5, 29 and 3.5 wide, followed by a gap of 4. Rack A has columns 1 to 3 and
  // rack B 5 to 7, so column 8 is the last one with a width.
  EXPECT_EQ(columns.at(1).width, 3.5);
  EXPECT_EQ(columns.at(2).width, 29);
  EXPECT_EQ(columns.at(4).width, 4);
  EXPECT_EQ(columns.at(7).width, 3.5);
  EXPECT_EQ(columns.at(8).width, 4);
  EXPECT_EQ(columns.count(9), 0u);
  EXPECT_EQ(rangeReference(*sheet.printArea()), "A1:S52");  // title width even with two racks
}

TEST(ExcelDiagram, DescriptionModesAndStatisticsOff) {
  const DiagramData data = makeDiagramData({
      device("服务器", "a", "R", 1, 1, {}, {}, "line one\nline two", 2),
      device("服务器", "b", "R", 2, 2, {}, {}, "", 3),
  });
  Settings s = defaultSettings();
  s.descriptionMode = "comment";
  s.showRackStats = false;
  s.language = "en";
  Workbook book = buildExcelDiagram(data, s);
  const Worksheet& sheet = book.worksheets[0];
  EXPECT_EQ(sheet.name(), "Rack Diagram");
  EXPECT_EQ(text(sheet, 1, 1), "Data Center Rack Diagram");
  // Statistics off: the U grid starts right below the header (row 7), U42 in row 8.
  EXPECT_EQ(text(sheet, 7, 1), "R");
  EXPECT_EQ(sheet.valueAt(8, 1), numberValue(42));
  // Without the statistics row U42 moves up to row 8, so U1 is in row 49 and U2 in row 48.
  const std::uint32_t u1 = 8 + 41, u2 = 8 + 40;
  EXPECT_EQ(text(sheet, u1, 2), "a");
  ASSERT_EQ(sheet.notes().size(), 1u);  // no note for the empty description
  // In comment mode the description leaves the label and becomes a note on the device cell, with
  // its line break kept.
  EXPECT_EQ(sheet.notes()[0].row, u1);
  EXPECT_EQ(sheet.notes()[0].column, 2u);
  EXPECT_EQ(sheet.notes()[0].text, "line one\nline two");
  EXPECT_EQ(text(sheet, u2, 2), "b");

  s.descriptionMode = "inside";
  Workbook inside = buildExcelDiagram(data, s);
  EXPECT_TRUE(inside.worksheets[0].notes().empty());
  // Inside the box the description takes one line, so its line break becomes a space. Statistics
  // are still off, so u1 remains the right row.
  EXPECT_EQ(text(inside.worksheets[0], u1, 2), "a\nline one line two");
}

TEST(ExcelDiagram, TwelveTypesLegendRows) {
  Settings s = defaultSettings();
  Workbook book = buildExcelDiagram(grid(12, 12), s);
  const Worksheet& sheet = book.worksheets[0];
  EXPECT_EQ(text(sheet, 5, 1), "T0");
  EXPECT_EQ(text(sheet, 6, 1), "T5");
  // Five entries fill each legend row: T0 to T4 in row 5, T5 to T9 in row 6, and T10 and T11 in
  // row 7, where the second entry starts at column 5.
  EXPECT_EQ(text(sheet, 7, 5), "T11");
  EXPECT_EQ(sheet.findRow(8), nullptr);  // the row between legend and racks stays empty
  EXPECT_EQ(text(sheet, 9, 1), "R0");
}

TEST(ExcelDiagram, DetailsSheet) {
  Settings s = defaultSettings();
  s.language = "zh-TW";
  const DiagramData data = makeDiagramData({
      device("Servers", "web", "R1", 3, 4, "M", {}, "d\ne", 5),
      device("PDU", "p", "R1", 1, 1, {}, {}, {}, 7),
  });
  Workbook book = buildExcelDiagram(data, s);
  const Worksheet& d = book.worksheets[1];
  EXPECT_EQ(d.name(), "設備明細");
  EXPECT_EQ(d.frozenRows(), 1u);
  ASSERT_TRUE(d.autoFilter());
  // The filter range covers the heading row alone, even though two devices follow.
  EXPECT_EQ(rangeReference(*d.autoFilter()), "A1:I1");
  const char* headings[] = {"機櫃名稱", "設備名稱", "設備類型", "起始U位置", "結束U位置", "型號", "序號", "設備說明", "原表列號"};
  const double widths[] = {18, 24, 18, 12, 12, 22, 25, 42, 12};
  // Columns count from 1 and the arrays from 0, hence c - 1.
  for (std::uint32_t c = 1; c <= 9; ++c) {
    EXPECT_EQ(text(d, 1, c), headings[c - 1]);
    EXPECT_EQ(d.columns().at(c).width, widths[c - 1]);
    EXPECT_EQ(d.styleAt(1, c).fill.solidColor, "FF1B2C47");
  }
  EXPECT_EQ(d.findRow(1)->height, 28);
  // A known type is shown in the language of the settings, so "Servers" becomes "伺服器". "PDU" in
  // the next row keeps its own text.
  EXPECT_EQ(text(d, 2, 3), "伺服器");
  EXPECT_EQ(d.styleAt(2, 3).fill.solidColor, "FF4F75DB");
  EXPECT_TRUE(d.styleAt(2, 3).font.bold);
  EXPECT_EQ(d.valueAt(2, 4), numberValue(3));
  EXPECT_EQ(d.valueAt(2, 5), numberValue(4));
  // The last column gives the row of the source list, 5, not the row in this sheet.
  EXPECT_EQ(d.valueAt(2, 9), numberValue(5));
  EXPECT_EQ(text(d, 2, 8), "d\ne");
  EXPECT_EQ(text(d, 2, 7), "");  // an empty optional field is an empty text cell
  EXPECT_EQ(d.styleAt(2, 1).font.color, "FF1B2940");
  EXPECT_EQ(d.styleAt(2, 1).alignment.vertical, VerticalAlignment::Center);
  EXPECT_TRUE(d.styleAt(2, 1).alignment.wrapText);
  EXPECT_EQ(text(d, 3, 3), "PDU");
  EXPECT_EQ(d.styleAt(3, 3).fill.solidColor, "FFB07679");
  EXPECT_EQ(d.findRow(3)->height, 24);
}

TEST(ExcelDiagram, InvalidSettingsAreRefused) {
  Settings s = defaultSettings();
  // The exporter checks the settings itself instead of relying on an earlier check by the reader.
  s.maxU = 80;
  s.language = "en";
  try {
    buildExcelDiagram(grid(1, 1), s);
    // Reached only when nothing was thrown; without it the test would pass silently.
    FAIL() << "no error";
  } catch (const InputError& e) {
    ASSERT_EQ(e.issues().size(), 1u);
    EXPECT_EQ(e.issues()[0], "Rack capacity must be an integer from 1 to 60.");
  }
}

TEST(ExcelDiagramFile, ReadBack) {
  Settings s = defaultSettings();
  s.descriptionMode = "comment";
  const DiagramData data = makeDiagramData({
      device("服务器", "web-01", "A", 1, 2, "Dell R760", "SN1", "first\nsecond", 2),
      device("Voice Device", "pbx", "A", 10, 10, {}, {}, {}, 3),
      device("Server", "full", "B", 1, 42, {}, {}, {}, 4),
  });
  // From here on the checks run on a real file, so they cover the writer and the reader together.
  const std::vector<std::uint8_t> bytes = exports::generateExcelDiagram(data, s);
  const Workbook book = readWorkbook(bytes);
  ASSERT_EQ(book.worksheets.size(), 2u);
  const Worksheet& sheet = book.worksheets[0];
  EXPECT_EQ(sheet.name(), "机柜图");
  ASSERT_TRUE(sheet.printArea());
  EXPECT_EQ(rangeReference(*sheet.printArea()), "A1:S52");
  EXPECT_TRUE(hasMerge(sheet, CellRange{9, 6, 50, 6}));
  EXPECT_TRUE(hasMerge(sheet, CellRange{49, 2, 50, 2}));
  EXPECT_EQ(sheet.valueAt(9, 1), numberValue(42));
  // The description is missing from the label because comment mode moved it to the note.
  EXPECT_EQ(text(sheet, 49, 2), "Dell R760 SN1\nweb-01");
  const CellStyle& box = sheet.styleAt(49, 2);
  EXPECT_EQ(box.fill.solidColor, "FF4F75DB");
  // Two lines over two rows: the stored size has to survive the file as exactly the computed
  // value.
  EXPECT_EQ(box.font.size, deviceLabelFontSize({"Dell R760 SN1", "web-01"}, 2));
  EXPECT_EQ(sheet.styleAt(50, 2).fill.solidColor, "FF4F75DB");
  EXPECT_EQ(text(sheet, 41, 2), "pbx");
  EXPECT_EQ(sheet.styleAt(41, 2).font.size, 9);
  ASSERT_EQ(sheet.notes().size(), 1u);
  EXPECT_EQ(sheet.notes()[0].text, "first\nsecond");
  // The note sits on the top row of the merged box, 49, not on the row of U1.
  EXPECT_EQ(sheet.notes()[0].row, 49u);
  EXPECT_EQ(book.properties.creator, "Velmora");

  const Worksheet& details = book.worksheets[1];
  EXPECT_EQ(details.frozenRows(), 1u);
  ASSERT_TRUE(details.autoFilter());
  EXPECT_EQ(rangeReference(*details.autoFilter()), "A1:I1");
  // Devices follow the heading in data order, so row 4 is the third one, "full", from U1 to U42.
  EXPECT_EQ(details.valueAt(4, 4), numberValue(1));
  EXPECT_EQ(details.valueAt(4, 5), numberValue(42));
  EXPECT_EQ(text(details, 2, 8), "first\nsecond");
}
