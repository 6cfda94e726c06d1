#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ooxml/zip.hpp"
#include "ooxml_test_support.hpp"

using namespace velmora::ooxml;
using ooxml_test::describe;
using ooxml_test::fixture;

namespace {

struct Expect {
  const char* ref;
  const char* value;  // describe() form
};

struct FixtureCase {
  const char* file;
  const char* sheet;
  std::uint32_t rows, columns;
  std::vector<Expect> cells;
};

// Files written by other producers, each read for every value shape it can express.
const std::vector<FixtureCase>& fixtureCases() {
  static const std::vector<FixtureCase> cases = {
      {"openpyxl.xlsx", "设备列表", 12, 8,
       {{"A1", "s:设备类型"}, {"H1", "s:设备说明"}, {"D2", "n:1"}, {"G2", "n:123456"},
        {"H2", "s:line one\nline two"}, {"F2", "h:Dell R760->https://example.com/a?b=1&c=2"},
        {"F3", ""}, {"A4", "b:true"}, {"B4", "d:45306.4375"}, {"C4", "e:#N/A"}, {"D4", "n:1.5"},
        {"E4", "d:45291"}, {"A6", "s:merged rack"}, {"B8", "s:merged rack"}, {"C8", ""}, {"A12", ""}}},
      {"xlsxwriter.xlsx", "Device List", 8, 5,
       {{"A2", "r:[Ser|ver| 1]"}, {"B2", "f:\"web-\"&\"01\"=s:web-01"}, {"C2", "f:1+1=n:2"},
        {"D2", "f:1/0=e:#DIV/0!"}, {"E2", "f:TRUE()=b:true"}, {"B3", "d:45351.5"},
        {"C3", "h:Rack link->https://example.com/rack"}, {"D3", "h:Top->#'Device List'!A1"},
        {"E3", "b:false"}, {"C6", "s:merged"}, {"J8", ""}}},
      {"xlsxwriter-inline.xlsx", "Sheet1", 2, 3,
       {{"A1", "s:inline one"}, {"C1", "n:3"}, {"A2", "s:_x0041_ stays literal"}, {"B2", "s:tab\there"}}},
      {"exceljs.xlsx", "設備清單", 9, 5,
       {{"A2", "r:[Ser|ver ]"}, {"B2", "h:link text->https://example.com/x"}, {"C2", "f:A1&\"x\"=s:calc"},
        {"D2", "f:2*3=n:6"}, {"E2", "f:NA()=e:#N/A"}, {"A3", "d:43983"}, {"B3", "e:#REF!"},
        {"C3", "b:false"}, {"D3", "n:42"}, {"E3", "f:D3+1=none"}, {"C7", "s:merged"}}},
      {"libreoffice.xlsx", "设备列表", 12, 8,
       {{"A1", "s:设备类型"}, {"D2", "n:1"}, {"H2", "s:line one\nline two"},
        {"F2", "h:Dell R760->https://example.com/a?b=1&c=2"}, {"B4", "d:45306.4375"}, {"D4", "n:1.5"},
        {"E4", "d:45291"}, {"B7", "s:merged rack"}}},
      {"handmade.xlsx", "Hand", 46, 7,
       {{"A1", "s:plain"}, {"B1", "r:[東京| tower]"}, {"C1", "s:line\rbreak_x0041_ and \xF0\x9F\x98\x80"},
        {"D1", "s:  spaced  "}, {"A2", "d:1462"}, {"B2", "n:45000.5"}, {"C2", "d:1463"}, {"D2", "d:1463.25"},
        {"E2", "d:45352.25"}, {"B4", "n:-1e-7"}, {"C5", "f:\"a\"&\"b\"=s:ab"}, {"D5", "f:NA()=e:#N/A"},
        {"E5", "f:SUM(A1:A2)=none"}, {"F5", "s:inline"}, {"G5", "b:true"}, {"A3", ""}, {"B46", ""}}},
  };
  return cases;
}

}  // namespace

TEST(SpreadsheetReader, ReadsEveryValueShapeFromOtherProducers) {
  for (const FixtureCase& fc : fixtureCases()) {
    SCOPED_TRACE(fc.file);
    Workbook wb = readWorkbook(fixture(fc.file));
    ASSERT_FALSE(wb.worksheets.empty());
    const Worksheet& ws = wb.worksheets[0];
    EXPECT_EQ(ws.name(), fc.sheet);
    EXPECT_EQ(ws.rowCount(), fc.rows);
    EXPECT_EQ(ws.columnCount(), fc.columns);
    for (const Expect& e : fc.cells) {
      auto pos = parseCellReference(e.ref);
      ASSERT_TRUE(pos) << e.ref;
      EXPECT_EQ(describe(ws.valueAt(pos->row, pos->column)), e.value) << e.ref;
    }
  }
}

TEST(SpreadsheetReader, SheetsInTabOrderWithVisibility) {
  struct Case {
    const char* file;
    std::vector<std::pair<std::string, SheetVisibility>> sheets;
  };
  const Case cases[] = {
      {"openpyxl.xlsx",
       {{"设备列表", SheetVisibility::Visible}, {"Hidden", SheetVisibility::Hidden},
        {"VeryHidden", SheetVisibility::VeryHidden}}},
      {"xlsxwriter.xlsx", {{"Device List", SheetVisibility::Visible}, {"Secret", SheetVisibility::Hidden}}},
      {"exceljs.xlsx", {{"設備清單", SheetVisibility::Visible}, {"hidden one", SheetVisibility::Hidden}}},
  };
  for (const Case& c : cases) {
    Workbook wb = readWorkbook(fixture(c.file));
    std::vector<std::pair<std::string, SheetVisibility>> got;
    for (const Worksheet& ws : wb.worksheets) got.emplace_back(ws.name(), ws.visibility());
    EXPECT_EQ(got, c.sheets) << c.file;
  }
}

// Parts in UTF-16 (either byte order, with or without a byte order mark) and
// relationship targets written as URIs ("worksheets/sheet%201.xml").
TEST(SpreadsheetReader, Utf16PartsAndPercentEncodedTargets) {
  Workbook wb = readWorkbook(fixture("utf16-targets.xlsx"));
  ASSERT_EQ(wb.worksheets.size(), 2u);
  const Worksheet& list = wb.worksheets[0];
  EXPECT_EQ(list.name(), "设备列表");
  EXPECT_EQ(list.rowCount(), 2u);
  const std::pair<const char*, const char*> cells[] = {
      {"A1", "s:设备类型"}, {"E1", "s:结束U位"}, {"B2", "s:web-01 \xF0\x9F\x98\x80"}, {"D2", "n:1"}, {"E2", "n:2"}};
  for (const auto& [ref, value] : cells) {
    auto pos = parseCellReference(ref);
    EXPECT_EQ(describe(list.valueAt(pos->row, pos->column)), value) << ref;
  }
  EXPECT_EQ(wb.worksheets[1].name(), "说明");
  EXPECT_EQ(describe(wb.worksheets[1].valueAt(1, 1)), "s:备注");
}

TEST(SpreadsheetReader, RowCellsIncludeMergedCoverageInColumnOrder) {
  Workbook wb = readWorkbook(fixture("exceljs.xlsx"));
  const Worksheet& ws = wb.worksheets[0];
  std::vector<std::string> got;
  for (const RowCell& c : ws.cellsWithValue(6)) got.push_back(columnName(c.column) + "=" + describe(*c.value));
  EXPECT_EQ(got, (std::vector<std::string>{"A=s:merged", "B=s:merged", "C=s:merged"}));
  EXPECT_TRUE(ws.cellsWithValue(9).empty());  // a row record with only a height
  ASSERT_EQ(ws.mergedRanges().size(), 1u);
  EXPECT_EQ(rangeReference(ws.mergedRanges()[0]), "A5:C7");
}

TEST(SpreadsheetReader, NotesAndSheetSettings) {
  Workbook wb = readWorkbook(fixture("openpyxl.xlsx"));
  const Worksheet& ws = wb.worksheets[0];
  ASSERT_EQ(ws.notes().size(), 1u);
  EXPECT_EQ(cellReference(ws.notes()[0].row, ws.notes()[0].column), "H3");
  EXPECT_EQ(ws.notes()[0].text, "a note");
  EXPECT_EQ(ws.notes()[0].author, "tester");
}

namespace {

std::vector<std::uint8_t> package(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip::Writer w;
  for (const auto& [name, data] : parts) w.add(name, data);
  return w.finish();
}

const char* kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const char* kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

std::vector<std::uint8_t> workbookWithSheet(const std::string& sheetXml) {
  return package({{"_rels/.rels", kRels},
                  {"xl/workbook.xml", kWorkbook},
                  {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                  {"xl/worksheets/sheet1.xml", sheetXml}});
}

}  // namespace

TEST(SpreadsheetReader, RefusesAnythingThatIsNotAReadablePackage) {
  std::vector<std::uint8_t> good = workbookWithSheet("<worksheet><sheetData/></worksheet>");
  ASSERT_NO_THROW(readWorkbook(good));
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<std::uint8_t> flipped = good;
  flipped[50] ^= 0xFF;  // inside the first entry's compressed data
  std::vector<std::uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
  ole.resize(4096);
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  std::string bomb(3u << 20, ' ');  // inflates past the part limit set below
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated", truncated},
      {"damaged entry", flipped},
      {"encrypted (OLE compound file)", ole},
      {"no workbook part", package({{"_rels/.rels", kRels}, {"docProps/app.xml", "<x/>"}})},
      {"malformed sheet XML", workbookWithSheet("<worksheet><sheetData><row>")},
      {"nesting too deep", workbookWithSheet("<worksheet>" + deep + "</worksheet>")},
      {"row beyond the sheet", workbookWithSheet("<worksheet><sheetData><row r=\"1048577\"/></sheetData></worksheet>")},
      {"part inflating beyond the limit", workbookWithSheet("<worksheet><sheetData/></worksheet>" + bomb)},
  };
  ReadLimits small;
  small.maxPartSize = 1u << 20;
  for (const Case& c : cases) EXPECT_THROW(readWorkbook(c.bytes, small), WorkbookReadError) << c.name;
  ReadLimits smallPackage;
  smallPackage.maxPackageSize = 1000;
  EXPECT_THROW(readWorkbook(fixture("openpyxl.xlsx"), smallPackage), WorkbookReadError);
}

TEST(SpreadsheetReader, CellsAndRowsWithoutReferencesAndUntrustedDimension) {
  Workbook wb = readWorkbook(workbookWithSheet(
      "<worksheet><dimension ref=\"A1\"/><sheetData>"
      "<row><c><v>1</v></c><c r=\"D1\"><v>4</v></c><c><v>5</v></c></row>"
      "<row/><row><c t=\"inlineStr\"><is><t>third</t></is></c></row>"
      "<row r=\"7\"><c r=\"B7\" t=\"b\"><v>0</v></c><c r=\"A7\"><v>70</v></c></row>"
      "</sheetData></worksheet>"));
  const Worksheet& ws = wb.worksheets[0];
  EXPECT_EQ(ws.rowCount(), 7u);
  EXPECT_EQ(ws.columnCount(), 5u);
  EXPECT_EQ(describe(ws.valueAt(1, 1)), "n:1");
  EXPECT_EQ(describe(ws.valueAt(1, 5)), "n:5");
  EXPECT_EQ(describe(ws.valueAt(3, 1)), "s:third");
  EXPECT_EQ(describe(ws.valueAt(7, 1)), "n:70");  // out-of-order cells are put in column order
  EXPECT_EQ(ws.cellsWithValue(7).front().column, 1u);
  EXPECT_NE(ws.findRow(2), nullptr);  // an empty row record is kept
}

TEST(SpreadsheetReader, SharedStringsInEverySheetAndEveryCellThatShowsThem) {
  // The last sheet takes the table's texts at their last use: every earlier use, in an
  // earlier sheet, an out-of-order row or cell, a duplicate cell or a formula, keeps its own.
  const std::string longText = "a text longer than any short string 長い";
  const std::string sst = "<sst><si><t>one</t></si><si><t>" + longText + "</t></si><si><t>three</t></si></sst>";
  const char* workbook =
      "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
      "</sheets></workbook>";
  const std::string rel = "<Relationship Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string workbookRels = "<Relationships>" + rel + "worksheet\" Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>" +
                                   rel + "worksheet\" Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/>" + rel +
                                   "sharedStrings\" Id=\"rId3\" Target=\"sharedStrings.xml\"/></Relationships>";
  const std::string first = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                            "<c r=\"B1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
  const std::string last =
      "<worksheet><sheetData>"
      "<row r=\"1\"><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"A1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
      "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><f>X1</f><v>1</v></c><c r=\"B3\" t=\"s\"><v>9</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"B4\" t=\"s\"><v>0</v></c></row>"
      "</sheetData></worksheet>";
  Workbook wb = readWorkbook(package({{"_rels/.rels", kRels},
                                      {"xl/workbook.xml", workbook},
                                      {"xl/_rels/workbook.xml.rels", workbookRels},
                                      {"xl/sharedStrings.xml", sst},
                                      {"xl/worksheets/sheet1.xml", first},
                                      {"xl/worksheets/sheet2.xml", last}}));
  ASSERT_EQ(wb.worksheets.size(), 2u);
  const std::string s = "s:" + longText;
  struct Case {
    std::size_t sheet;
    const char* ref;
    std::string value;
  };
  const Case cases[] = {
      {0, "A1", s}, {0, "B1", "s:one"}, {1, "A1", s},  {1, "C1", s},  {1, "A2", s}, {1, "B2", "s:three"},
      {1, "A3", "f:X1=" + s},          {1, "B3", ""},  {1, "A4", s},  {1, "B4", "s:one"}, {1, "A6", s},
  };
  for (const Case& c : cases) {
    const auto pos = parseCellReference(c.ref);
    EXPECT_EQ(describe(wb.worksheets[c.sheet].valueAt(pos->row, pos->column)), c.value) << c.sheet << c.ref;
  }
  EXPECT_EQ(wb.worksheets[1].cellsWithValue(1).front().column, 1u);
}

TEST(SpreadsheetReader, XmlCornersOfWorksheets) {
  struct Case {
    const char* name;
    const char* sheetData;  // inside <worksheet>
    const char* a1;         // describe() of A1, or nullptr when the workbook must be refused
  };
  const Case cases[] = {
      {"entities and character references",
       "<sheetData><row><c t=\"inlineStr\"><is><t>&lt;a&gt; &amp; &#x41;&#66; &quot;q&apos;</t></is></c></row></sheetData>",
       "s:<a> & AB \"q'"},
      {"CDATA, comments and processing instructions",
       "<!-- c --><sheetData><?pi x?><row><c t=\"inlineStr\"><is><t><![CDATA[<raw> & ]]></t></is></c></row></sheetData>",
       "s:<raw> & "},
      {"prefixed elements and single-quoted attributes",
       "<x:sheetData xmlns:x='urn:x'><x:row r='1'><x:c r='A1' t='b'><x:v>1</x:v></x:c></x:row></x:sheetData>", "b:true"},
      {"CR LF in text becomes LF",
       "<sheetData><row><c t=\"inlineStr\"><is><t>a\r\nb</t></is></c></row></sheetData>", "s:a\nb"},
      {"references and line ends after the first eight bytes of a text",
       "<sheetData><row><c t=\"inlineStr\"><is><t>長い長い text &amp; more\r\nand 長い &#x41;\rend</t></is></c></row>"
       "</sheetData>",
       "s:長い長い text & more\nand 長い A\nend"},
      {"a long text ending at its end tag", "<sheetData><row><c t=\"inlineStr\"><is><t>0123456789abcdef長い</t></is></c></row></sheetData>",
       "s:0123456789abcdef長い"},
      {"unknown elements are skipped",
       "<sheetData><row><c><extLst><ext><v>9</v></ext></extLst><v>1</v></c></row></sheetData>", "n:1"},
      {"document type declaration", "<!DOCTYPE x [<!ENTITY e \"boom\">]><sheetData/>", nullptr},
      {"unknown entity", "<sheetData><row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row></sheetData>", nullptr},
      {"mismatched end tag", "<sheetData><row></c></sheetData>", nullptr},
      {"unquoted attribute", "<sheetData><row r=1/></sheetData>", nullptr},
      {"truncated", "<sheetData><row><c><v>1</v>", nullptr},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<worksheet>") + c.sheetData;
    if (std::string_view(c.name) != "truncated") xml += "</worksheet>";
    if (std::string_view(c.name) == "document type declaration")
      xml = std::string(c.sheetData, std::string_view(c.sheetData).find("]>") + 2) + "<worksheet><sheetData/></worksheet>";
    if (!c.a1) {
      EXPECT_THROW(readWorkbook(workbookWithSheet(xml)), WorkbookReadError) << c.name;
      continue;
    }
    Workbook wb = readWorkbook(workbookWithSheet(xml));
    EXPECT_EQ(describe(wb.worksheets[0].valueAt(1, 1)), c.a1) << c.name;
  }
}
