#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmora/ooxml/worksheet.hpp"

using namespace velmora::ooxml;

namespace {

std::vector<std::pair<std::uint32_t, std::string>> texts(const Worksheet& ws, std::uint32_t row) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const RowCell& c : ws.cellsWithValue(row)) {
    if (auto* s = std::get_if<std::string>(c.value)) out.emplace_back(c.column, *s);
    else if (auto* d = std::get_if<double>(c.value)) out.emplace_back(c.column, std::to_string(static_cast<long long>(*d)));
    else out.emplace_back(c.column, "?");
  }
  return out;
}

using Cells = std::vector<std::pair<std::uint32_t, std::string>>;

}  // namespace

TEST(WorksheetModel, CellsOfRowInColumnOrderSkippingStyleOnlyCells) {
  Worksheet ws("Sheet");
  ws.setValue(1, 3, textValue("c"));
  ws.setValue(1, 1, textValue("a"));
  ws.setStyle(1, 2, CellStyle{.fill = Fill{"FF00FF00"}});  // style only
  ws.setValue(1, 5, numberValue(5));
  EXPECT_EQ(texts(ws, 1), (Cells{{1, "a"}, {3, "c"}, {5, "5"}}));
  EXPECT_EQ(ws.lastCellColumn(1), 5u);
  EXPECT_EQ(ws.styleAt(1, 2).fill.solidColor, "FF00FF00");
  EXPECT_FALSE(hasValue(ws.valueAt(1, 2)));
  EXPECT_FALSE(hasValue(ws.valueAt(9, 9)));
}

TEST(WorksheetModel, MergedCellsReadTheTopLeftValue) {
  Worksheet ws("Sheet");
  ws.setValue(2, 2, textValue("rack"));
  ws.setValue(3, 2, textValue("hidden under the merge"));
  ws.setValue(3, 4, textValue("after"));
  ws.merge(2, 2, 5, 3);  // B2:C5
  for (std::uint32_t r = 2; r <= 5; ++r)
    for (std::uint32_t c = 2; c <= 3; ++c)
      EXPECT_EQ(std::get<std::string>(ws.valueAt(r, c)), "rack") << r << "," << c;
  EXPECT_EQ(texts(ws, 3), (Cells{{2, "rack"}, {3, "rack"}, {4, "after"}}));
  EXPECT_EQ(texts(ws, 5), (Cells{{2, "rack"}, {3, "rack"}}));
  EXPECT_EQ(ws.rowCount(), 5u);  // reached by the merged range only
  EXPECT_EQ(ws.columnCount(), 4u);
  ASSERT_TRUE(ws.mergedRangeAt(4, 3));
  EXPECT_EQ(rangeReference(*ws.mergedRangeAt(4, 3)), "B2:C5");
  EXPECT_FALSE(ws.mergedRangeAt(4, 4));
}

TEST(WorksheetModel, RowCountAndColumnCount) {
  struct Case {
    const char* name;
    void (*build)(Worksheet&);
    std::uint32_t rows, columns;
  };
  const Case cases[] = {
      {"empty", [](Worksheet&) {}, 0, 0},
      {"formatted empty rows count as rows, not columns",
       [](Worksheet& ws) {
         ws.setValue(1, 2, textValue("x"));
         ws.setRowHeight(10002, 20);
         ws.setStyle(50, 70, CellStyle{.numberFormat = "@"});
       },
       10002, 2},
      {"styled cell in a row with a value widens it",
       [](Worksheet& ws) {
         ws.setValue(3, 1, textValue("x"));
         ws.setStyle(3, 65, CellStyle{.numberFormat = "@"});
       },
       3, 65},
      {"merge without a value does not count",
       [](Worksheet& ws) {
         ws.setValue(1, 1, textValue("x"));
         ws.merge(4, 1, 6, 9);
       },
       6, 1},
      {"merge with a value reaches rows not held",
       [](Worksheet& ws) {
         ws.setValue(1, 1, textValue("x"));
         ws.setValue(4, 2, textValue("m"));
         ws.merge(4, 2, 8, 7);
       },
       8, 7},
  };
  for (const Case& c : cases) {
    Worksheet ws("S");
    c.build(ws);
    EXPECT_EQ(ws.rowCount(), c.rows) << c.name;
    EXPECT_EQ(ws.columnCount(), c.columns) << c.name;
  }
}

TEST(WorksheetModel, OverlappingMergesKeepTheFirst) {
  Worksheet ws("S");
  ws.setValue(1, 1, textValue("a"));
  ws.setValue(2, 2, textValue("b"));
  ws.merge(1, 1, 3, 3);
  ws.merge(2, 2, 4, 4);  // overlaps the first: ignored by the read accessors
  EXPECT_EQ(std::get<std::string>(ws.valueAt(3, 3)), "a");
  EXPECT_FALSE(hasValue(ws.valueAt(4, 4)));
}

TEST(WorksheetModel, StyleTableIsDeduplicated) {
  Worksheet ws("S");
  CellStyle bold;
  bold.font.bold = true;
  std::uint32_t a = ws.addStyle(bold);
  std::uint32_t b = ws.addStyle(bold);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(ws.addStyle(CellStyle{}), 0u);
  EXPECT_EQ(ws.styles().size(), 2u);

  // Font sizes are kept unrounded: sizes that differ only in the ninth decimal are two styles.
  CellStyle small;
  small.font.size = 7.916666666666667;
  CellStyle nearly = small;
  nearly.font.size = 7.916666661;
  const std::uint32_t s1 = ws.addStyle(small);
  const std::uint32_t s2 = ws.addStyle(nearly);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(ws.style(s1).font.size, 7.916666666666667);
  EXPECT_EQ(ws.style(s2).font.size, 7.916666661);
}

TEST(CellReferences, FormatAndParse) {
  EXPECT_EQ(columnName(1), "A");
  EXPECT_EQ(columnName(26), "Z");
  EXPECT_EQ(columnName(27), "AA");
  EXPECT_EQ(columnName(39), "AM");
  EXPECT_EQ(columnName(16384), "XFD");
  EXPECT_EQ(rangeReference({1, 1, 100, 19}), "A1:S100");
  EXPECT_EQ(parseCellReference("$B$3"), (CellPosition{3, 2}));
  EXPECT_EQ(parseCellReference("xfd1048576"), (CellPosition{1048576, 16384}));
  for (const char* bad : {"", "A", "1", "A0", "XFE1", "A1048577", "A1B", "AAAA1"})
    EXPECT_FALSE(parseCellReference(bad)) << bad;
  EXPECT_EQ(parseRangeReference("C3:A1"), (CellRange{1, 1, 3, 3}));
}

TEST(WorksheetModel, SheetWideMergeStaysCheapToReadAndWrite) {
  Worksheet ws("S");
  ws.setValue(1, 1, textValue("all"));
  ws.merge(1, 1, kMaxRows, kMaxColumns);  // the whole sheet
  EXPECT_EQ(ws.rowCount(), kMaxRows);
  EXPECT_EQ(ws.columnCount(), kMaxColumns);
  EXPECT_EQ(std::get<std::string>(ws.valueAt(kMaxRows, kMaxColumns)), "all");
  EXPECT_EQ(ws.cellsWithValue(500000).size(), kMaxColumns);
  std::uint32_t seen = 0;
  ws.forEachValue(7, [&seen](std::uint32_t, const CellValue&) { return ++seen < 3; });
  EXPECT_EQ(seen, 3u);
  Workbook wb;
  wb.worksheets.push_back(ws);
  Workbook back = readWorkbook(writeWorkbook(wb));
  EXPECT_EQ(back.worksheets[0].mergedRanges().size(), 1u);
  EXPECT_EQ(std::get<std::string>(back.worksheets[0].valueAt(9, 9)), "all");
}

TEST(WorksheetModel, PositionsOutsideTheSheetAreRefused) {
  Worksheet ws("S");
  EXPECT_THROW(ws.setValue(0, 1, textValue("x")), std::out_of_range);
  EXPECT_THROW(ws.setValue(1, kMaxColumns + 1, textValue("x")), std::out_of_range);
  EXPECT_THROW(ws.setRowHeight(kMaxRows + 1, 20), std::out_of_range);
  EXPECT_THROW(ws.merge(3, 1, 2, 1), std::out_of_range);
  EXPECT_THROW(ws.merge(1, 1, 1, kMaxColumns + 1), std::out_of_range);
  EXPECT_THROW(ws.setNote(1, 0, "n"), std::out_of_range);
  ws.merge(2, 2, 2, 2);  // a single cell is no merge
  EXPECT_TRUE(ws.mergedRanges().empty());
  EXPECT_EQ(ws.rowCount(), 0u);
}
