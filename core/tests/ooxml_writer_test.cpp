/*
 * Checks writeWorkbook along two paths. The first reads the bytes back with readWorkbook and
 * compares values, styles, page setup and notes, which shows that writer and reader agree. The
 * second takes one XML part out of the zip and searches its text, for things a round trip would
 * hide, such as element order or the number of style records. Workbooks with unusable sheet names
 * are expected to throw when written. The expected values mirror the sample workbook and styles of
 * the ooxml_test helpers, so both must change together.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ooxml/zip.hpp"
#include "ooxml_samples.hpp"
#include "ooxml_test_support.hpp"

using namespace velmora::ooxml;
using ooxml_test::describe;

namespace {

std::string part(const std::vector<std::uint8_t>& bytes, const char* name) {
  zip::Reader z(bytes, {});
  return z.read(name);
}

}  // namespace

TEST(SpreadsheetWriter, WhatWeWriteReadsBack) {
  std::vector<std::uint8_t> bytes = writeWorkbook(ooxml_test::sampleWorkbook());
  Workbook wb = readWorkbook(bytes);
  ASSERT_EQ(wb.worksheets.size(), 2u);
  EXPECT_EQ(wb.properties.creator, "Velmora");
  const Worksheet& d = wb.worksheets[0];
  EXPECT_EQ(d.name(), "机柜图");
  EXPECT_FALSE(d.showGridLines());
  EXPECT_EQ(d.pageSetup().paperSize, 9u);
  EXPECT_EQ(d.pageSetup().orientation, Orientation::Landscape);
  EXPECT_TRUE(d.pageSetup().fitToPage);
  EXPECT_EQ(d.pageSetup().fitToWidth, 1u);
  EXPECT_EQ(d.pageSetup().fitToHeight, 0u);
  ASSERT_TRUE(d.printArea());
  EXPECT_EQ(rangeReference(*d.printArea()), "A1:S60");
  // The letter before the colon is the kind of value. D10 holds a formula with its result, 42 × 2
  // = 84. F10 contains _x0041_, which OOXML would read as an escaped "A"; it must come back as
  // typed, with its outer blanks.
  const std::pair<const char*, const char*> cells[] = {
      {"A1", "s:机房机柜图"}, {"S1", "s:机房机柜图"}, {"B5", "s:Dell R760\nweb-01"}, {"B7", "s:Dell R760\nweb-01"},
      {"A9", "h:example.com->https://example.com/"}, {"A10", "n:42"}, {"B10", "b:true"}, {"C10", "d:45306.5"},
      {"D10", "f:A10*2=n:84"}, {"E10", "r:[rich |text]"}, {"F10", "s:  _x0041_ & <tag> \t"}};
  for (const auto& [ref, want] : cells) {
    auto p = parseCellReference(ref);
    EXPECT_EQ(describe(d.valueAt(p->row, p->column)), want) << ref;
  }
  ASSERT_EQ(d.notes().size(), 1u);
  EXPECT_EQ(d.notes()[0].text, "line one\nline two");
  EXPECT_EQ(d.findRow(1)->height, 36);
  EXPECT_EQ(d.columns().at(2).width, 29);

  // Covered cells carry the top-left cell's final style (fill, font, border, alignment).
  for (std::uint32_t r = 5; r <= 7; ++r) {
    // The cell itself must exist in the file before its style is compared.
    ASSERT_NE(d.findCell(r, 2), nullptr) << r;
    EXPECT_EQ(d.styleAt(r, 2), ooxml_test::deviceStyle()) << r;
  }
  EXPECT_EQ(d.styleAt(1, 19).font.size, 19);

  const Worksheet& t = wb.worksheets[1];
  EXPECT_EQ(t.frozenRows(), 1u);
  ASSERT_TRUE(t.autoFilter());
  EXPECT_EQ(rangeReference(*t.autoFilter()), "A1:I1");
  EXPECT_EQ(t.styleAt(1, 1), ooxml_test::headerStyle());
  // A column holds an index into the style table, so it is resolved through style(); "@" is the
  // text format.
  EXPECT_EQ(t.style(t.columns().at(7).style).numberFormat, "@");
  EXPECT_EQ(t.rowCount(), 4u);
  EXPECT_EQ(t.columnCount(), 9u);
}

TEST(SpreadsheetWriter, StyleTableIsSharedAndDeduplicatedAcrossSheets) {
  Workbook wb;
  for (const char* name : {"A", "B"}) {
    Worksheet& ws = wb.addWorksheet(name);
    for (std::uint32_t r = 1; r <= 50; ++r) ws.setCell(r, 1, numberValue(r), ooxml_test::deviceStyle());
  }
  std::string styles = part(writeWorkbook(wb), "xl/styles.xml");
  // 100 cells on two sheets share one style, so the table holds two records: the default and this
  // one.
  EXPECT_NE(styles.find("<cellXfs count=\"2\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<sz val=\"7.916666666666667\"/>"), std::string::npos);
  EXPECT_NE(styles.find("<fgColor rgb=\"FF4F75DB\"/>"), std::string::npos);
}

TEST(SpreadsheetWriter, WorksheetElementsInSchemaOrder) {
  std::string sheet = part(writeWorkbook(ooxml_test::sampleWorkbook()), "xl/worksheets/sheet1.xml");
  // The schema defines a worksheet's children as a sequence, so each tag's first position must lie
  // beyond the previous one.
  const char* order[] = {"<sheetPr", "<dimension", "<sheetViews", "<sheetFormatPr", "<cols", "<sheetData",
                         "<mergeCells", "<hyperlinks", "<pageMargins", "<pageSetup", "<legacyDrawing"};
  std::size_t at = 0;
  for (const char* tag : order) {
    std::size_t p = sheet.find(tag);
    ASSERT_NE(p, std::string::npos) << tag;
    EXPECT_GT(p, at) << tag;
    at = p;
  }
  std::string second = part(writeWorkbook(ooxml_test::sampleWorkbook()), "xl/worksheets/sheet2.xml");
  EXPECT_LT(second.find("<sheetData"), second.find("<autoFilter"));
  EXPECT_NE(second.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
            std::string::npos);
}

TEST(SpreadsheetWriter, RefusesInvalidSheetNames) {
  // addWorksheet takes these names; the refusal comes from writeWorkbook. The long one has 37
  // characters, over Excel's limit of 31.
  for (const char* bad : {"", "a/b", "[x]", "this name is far too long for a sheet", "'quoted'"}) {
    Workbook wb;
    wb.addWorksheet(bad);
    EXPECT_THROW(writeWorkbook(wb), std::invalid_argument) << bad;
  }
  // Names that differ only in case count as duplicates.
  Workbook dup;
  dup.addWorksheet("Sheet");
  dup.addWorksheet("SHEET");
  EXPECT_THROW(writeWorkbook(dup), std::invalid_argument);
}

// The format needs at least one sheet, so the writer supplies an empty one.
TEST(SpreadsheetWriter, EmptyWorkbookStillHasASheet) {
  Workbook wb = readWorkbook(writeWorkbook(Workbook{}));
  ASSERT_EQ(wb.worksheets.size(), 1u);
  EXPECT_EQ(wb.worksheets[0].rowCount(), 0u);
}

TEST(SpreadsheetWriter, ValuesXmlCannotHoldAreWrittenSafely) {
  Workbook wb;
  Worksheet& ws = wb.addWorksheet("S");
  // The literal is split because a hex escape would otherwise swallow the letter after it.
  ws.setValue(1, 1, textValue(std::string("a\x01" "b\xFF" "c\xED\xA0\x80" "d")));  // control, bad byte, surrogate
  ws.setValue(1, 2, numberValue(std::numeric_limits<double>::quiet_NaN()));
  ws.setValue(1, 3, numberValue(std::numeric_limits<double>::infinity()));
  ws.setNote(1, 1, "note \x02 with control");
  Workbook back = readWorkbook(writeWorkbook(wb));
  const Worksheet& b = back.worksheets[0];
  // The control character survives, while each invalid byte becomes one U+FFFD: one for FF, three
  // for ED A0 80.
  EXPECT_EQ(describe(b.valueAt(1, 1)), "s:a\x01" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d");
  EXPECT_EQ(describe(b.valueAt(1, 2)), "e:#NUM!");
  EXPECT_EQ(describe(b.valueAt(1, 3)), "e:#NUM!");
  EXPECT_EQ(b.notes().at(0).text, "note \x02 with control");
}
