// Sample workbooks and documents that use every feature of the writers. The round-trip
// tests read them back through our reader; the consumer check writes them to disk for
// LibreOffice, openpyxl and python-docx.
#pragma once

#include "velmora/ooxml/document.hpp"
#include "velmora/ooxml/worksheet.hpp"

namespace ooxml_test {

// Builds one workbook and one document in memory and returns each by value, leaving the writing to
// the caller. The two style functions serve the workbook: deviceStyle for the merged device cell
// on its first sheet, headerStyle for the heading row of its second. The document is put together
// from the inside out, with runs in paragraphs, paragraphs in cells, rows in a table and blocks in
// a section. All content is fixed, the creation time included, so repeated calls give equal
// models.
inline velmora::ooxml::CellStyle headerStyle() {
  using namespace velmora::ooxml;
  CellStyle s;
  s.font = Font{"Microsoft YaHei", 10, true, false, Underline::None, "FFFFFFFF"};
  s.fill.solidColor = "FF1B2C47";
  s.alignment.vertical = VerticalAlignment::Center;
  return s;
}

inline velmora::ooxml::CellStyle deviceStyle() {
  using namespace velmora::ooxml;
  CellStyle s;
  // The size is 95/12, which has no short decimal form, so rounding it to halves or tenths of a
  // point would change the value.
  s.font = Font{"Microsoft YaHei", 7.916666666666667, true, false, Underline::None, "FFFFFFFF"};
  s.fill.solidColor = "FF4F75DB";
  s.border = Border::all(BorderStyle::Thin, "FFE0E7EF");
  s.alignment = Alignment{HorizontalAlignment::Center, VerticalAlignment::Center, true};
  return s;
}

// Two sheets: a drawing-like sheet (merges, note, frozen pane, page setup, print area,
// hyperlink, no grid lines) and a table sheet with an auto filter and a text column.
inline velmora::ooxml::Workbook sampleWorkbook() {
  using namespace velmora::ooxml;
  Workbook wb;
  wb.properties.creator = "Velmora";
  wb.properties.created = 1700000000;  // 2023-11-14T22:13:20Z
  Worksheet& d = wb.addWorksheet("机柜图");
  d.setShowGridLines(false);
  d.setPageSetup(PageSetup{9, Orientation::Landscape, true, 1, 0});
  // Ranges run first row, first column, last row, last column: this one is A1:S60 and ends at the
  // same column as the title merge below.
  d.setPrintArea(CellRange{1, 1, 60, 19});
  CellStyle title;
  title.font = Font{"Microsoft YaHei", 19, true, false, Underline::None, "FF14233C"};
  title.alignment.vertical = VerticalAlignment::Center;
  d.setCell(1, 1, textValue("机房机柜图"), title);
  d.merge(1, 1, 1, 19);
  d.setRowHeight(1, 36);
  d.setCell(5, 2, textValue("Dell R760\nweb-01"), deviceStyle());
  // Covers B5:B7. Value, style and note all go on B5, since a merged range shows its top-left
  // cell.
  d.merge(5, 2, 7, 2);
  d.setNote(5, 2, "line one\nline two");
  CellStyle link;
  link.font.underline = Underline::Single;
  link.font.color = "FF0563C1";
  d.setCell(9, 1, CellValue{std::in_place_type<Hyperlink>, Hyperlink{"example.com", "https://example.com/"}}, link);
  d.setValue(10, 1, numberValue(42));
  d.setValue(10, 2, booleanValue(true));
  // Serial 45306 is 2024-01-15 in the 1900 date system, and the half day makes it noon.
  d.setValue(10, 3, CellValue{std::in_place_type<DateValue>, DateValue{45306.5}});
  // The stored result must agree with A10, set to 42 above: 42 * 2 = 84. Change both together, as
  // a reader may show the stored number without calculating.
  d.setValue(10, 4, CellValue{std::in_place_type<Formula>, Formula{"A10*2", FormulaResult{84.0}}});
  d.setValue(10, 5, CellValue{std::in_place_type<RichText>, RichText{{{"rich "}, {"text"}}}});
  // Literal text that looks like markup: _x0041_ reads as the letter A unless it is escaped, & and
  // < need entities, and the spaces and tab at the ends are lost without space preservation.
  d.setValue(10, 6, textValue("  _x0041_ & <tag> \t"));
  d.setColumnWidth(1, 3.5);
  d.setColumnWidth(2, 29);
  d.setColumnWidth(3, 3.5);

  Worksheet& t = wb.addWorksheet("设备明细");
  t.freeze(1);
  t.setAutoFilter(CellRange{1, 1, 1, 9});
  const char* headings[] = {"机柜名称", "设备名称", "设备类型", "开始U位", "结束U位", "型号", "序列号", "设备说明", "原表行号"};
  for (std::uint32_t c = 1; c <= 9; ++c) t.setCell(1, c, textValue(headings[c - 1]), headerStyle());
  t.setRowHeight(1, 28);
  CellStyle text;
  text.numberFormat = "@";
  // Rows 2 to 4 put no value in column 7, so below the heading the text format exists on the
  // column alone.
  t.setColumnStyle(7, text);
  for (std::uint32_t c = 1; c <= 9; ++c) t.setColumnWidth(c, c == 8 ? 42 : 18);
  for (std::uint32_t r = 2; r <= 4; ++r) {
    t.setValue(r, 1, textValue("R1"));
    t.setValue(r, 2, textValue("dev-" + std::to_string(r)));
    t.setValue(r, 4, numberValue(r));
    t.setValue(r, 5, numberValue(r));
    t.setRowHeight(r, 24);
  }
  return wb;
}

// Three rack-like sections: a title, a table with a spanning header row, rows that cannot
// split, a vertically merged three-row cell, and a legend paragraph.
inline velmora::ooxml::docx::Document sampleDocument() {
  using namespace velmora::ooxml::docx;
  Document doc;
  doc.properties.creator = "Velmora";
  doc.properties.title = "机房机柜图";
  const RunFonts yahei = RunFonts::all("Microsoft YaHei");
  // Callers pass line as twelve times size, for example 20 with 240 and 14 with 168. The line
  // height is exact, so a larger size needs a larger line or its glyphs are clipped.
  auto para = [&](std::string text, std::uint32_t size, bool bold, std::string color, std::uint32_t line) {
    Paragraph p;
    p.alignment = ParagraphAlignment::Center;
    p.spacingBefore = 0;
    p.spacingAfter = 0;
    p.line = line;
    p.lineRule = LineRule::Exact;
    p.runs.push_back(Run{std::move(text), yahei, size, bold, std::move(color)});
    return p;
  };
  const CellBorders borders = CellBorders::all(BorderLine{"single", 4, "D9E2EC"});
  auto cell = [&](std::uint32_t width, std::string fill, std::vector<Paragraph> paragraphs, VerticalMerge merge) {
    TableCell c;
    c.width = width;
    c.shading = std::move(fill);
    c.borders = borders;
    c.margins = CellMargins{0, 0, 25, 25};
    c.verticalAlignment = CellVerticalAlignment::Center;
    c.verticalMerge = merge;
    c.paragraphs = std::move(paragraphs);
    return c;
  };
  for (int rack = 1; rack <= 3; ++rack) {
    Section s;
    s.margins = PageMargins{500, 500, 900, 900, 720, 720, 0};
    s.type = rack == 1 ? SectionType::Default : SectionType::NextPage;
    Paragraph title;
    title.spacingAfter = 70;
    title.runs.push_back(Run{"机房机柜图", yahei, 28, true, "000000"});
    s.blocks.emplace_back(title);
    Table t;
    t.width = 10000;
    t.fixedLayout = true;
    // The columns add up to the table width, 500 + 9000 + 500 = 10000, and the cell widths below
    // repeat them; the header cell spans all three.
    t.grid = {500, 9000, 500};
    TableRow header{true, 280, HeightRule::AtLeast, {}};
    TableCell h = cell(10000, "1B2C47", {para("Rack " + std::to_string(rack), 20, true, "FFFFFF", 240)}, VerticalMerge::None);
    h.gridSpan = 3;
    h.margins.reset();
    header.cells.push_back(h);
    t.rows.push_back(header);
    for (int u = 5; u >= 1; --u) {
      TableRow row{true, 250, HeightRule::AtLeast, {}};
      row.cells.push_back(cell(500, "F1F5F9", {para(std::to_string(u), 14, false, "64748B", 168)}, VerticalMerge::None));
      // Counting down puts unit 4 above 3 and 2, so Restart opens the merge before the two
      // Continue cells extend it. Those still get an empty paragraph, because a Word table cell
      // must contain one.
      if (u == 4)
        row.cells.push_back(cell(9000, "4F75DB", {para("Dell R760", 10, true, "FFFFFF", 120), para("web-01", 10, true, "FFFFFF", 120)}, VerticalMerge::Restart));
      else if (u == 3 || u == 2)
        row.cells.push_back(cell(9000, "4F75DB", {para("", 15, true, "FFFFFF", 180)}, VerticalMerge::Continue));
      else
        row.cells.push_back(cell(9000, "F8FAFC", {para("", 15, false, "1B2940", 180)}, VerticalMerge::None));
      row.cells.push_back(cell(500, "F1F5F9", {para(std::to_string(u), 14, false, "64748B", 168)}, VerticalMerge::None));
      t.rows.push_back(row);
    }
    s.blocks.emplace_back(t);
    Paragraph legend;
    legend.spacingBefore = 120;
    legend.runs.push_back(Run{"■ 服务器    ", yahei, 16, false, "4F75DB"});
    s.blocks.emplace_back(legend);
    doc.sections.push_back(std::move(s));
  }
  return doc;
}

}  // namespace ooxml_test
