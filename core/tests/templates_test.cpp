// The template workbooks: their cells as written and read back, and their import.
#include <gtest/gtest.h>

#include "sheet_test_support.hpp"

#include <string>
#include <vector>

#include "velmora/device_table.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/i18n.hpp"
#include "velmora/templates.hpp"

using namespace velmora;
using namespace velmora::ooxml;
using sheet_test::hasMerge;
using sheet_test::text;

TEST(TemplateWorkbooks, ImportWithDefaultSettings) {
  for (std::string_view lang : supportedLanguages) {
    const std::vector<std::uint8_t> bytes = templateWorkbook(lang);
    Settings s = defaultSettings();
    s.language = std::string(lang);
    const DiagramData data = readDeviceList(bytes, s);
    EXPECT_EQ(data.devices.size(), 14u) << lang;
    EXPECT_EQ(data.racks.size(), 8u) << lang;
    EXPECT_EQ(data.racks[0].deviceIndexes.size(), 7u) << lang;
    // Read in the default language too: the reader accepts every language's sheet.
    EXPECT_EQ(readDeviceList(bytes, defaultSettings()).devices.size(), 14u) << lang;
    // The headings equal those of a new table in the language.
    EXPECT_EQ(readDeviceTable(bytes, lang).headers, newDeviceTable(lang).headers) << lang;
    // The drawing of the template: eight racks, eight types, the worked print area.
    Workbook drawing = readWorkbook(exports::generateExcelDiagram(data, s));
    EXPECT_EQ(rangeReference(*drawing.worksheets[0].printArea()), "A1:S100") << lang;
  }
  EXPECT_EQ(templateFileName("zh-TW"), "example-zh-tw.xlsx");
  EXPECT_EQ(templateFileName("xx"), "example-zh-cn.xlsx");

  const Workbook en = readWorkbook(templateWorkbook("en"));
  ASSERT_EQ(en.worksheets.size(), 2u);
  const Worksheet& list = en.worksheets[0];
  EXPECT_EQ(list.name(), "Device List");
  EXPECT_EQ(list.valueAt(2, 7), numberValue(123456));
  EXPECT_EQ(list.valueAt(3, 7), numberValue(765321));
  EXPECT_EQ(list.valueAt(5, 7), textValue("78H1234"));
  EXPECT_EQ(list.valueAt(15, 1), textValue("Voice Device"));
  EXPECT_EQ(list.valueAt(15, 5), numberValue(4));
  EXPECT_EQ(list.styleAt(15, 1).font.color, "FFFF0000");
  EXPECT_EQ(list.styleAt(1, 1).font.size, 12);
  EXPECT_TRUE(list.styleAt(1, 1).font.bold);
  const Worksheet& notes = en.worksheets[1];
  EXPECT_EQ(notes.name(), "Template Notes");
  EXPECT_EQ(notes.valueAt(1, 1), textValue("Velmora"));
  const CellValue& link = notes.valueAt(2, 1);
  ASSERT_TRUE(std::holds_alternative<Hyperlink>(link));
  EXPECT_EQ(std::get<Hyperlink>(link).target.rfind("https://", 0), 0u);
  EXPECT_TRUE(hasMerge(notes, CellRange{3, 1, 19, 6}));
  EXPECT_EQ(text(notes, 3, 1).rfind("Template Instructions:\n1. Complete", 0), 0u);
  EXPECT_EQ(readWorkbook(templateWorkbook("zh-TW")).worksheets[0].valueAt(2, 5), numberValue(2));
}
