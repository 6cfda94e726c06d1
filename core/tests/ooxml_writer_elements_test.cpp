// The exact XML of the worksheet's elements, one change of the model per case. The round
// trips elsewhere read what we write with our own reader, so a fault the reader and the
// writer share (an attribute both get wrong) passes them; these cases pin the markup.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ooxml/comments_writer.hpp"
#include "ooxml/shared_strings_writer.hpp"
#include "ooxml/styles_writer.hpp"
#include "ooxml/workbook_writer.hpp"
#include "ooxml/worksheet_writer.hpp"
#include "ooxml/xml_writer.hpp"

using namespace velmora::ooxml;

namespace {

// Compares writer output with literal XML, character by character. Each table case changes a fresh
// one-sheet workbook, passes it to a Write function and checks the returned string. The Write
// functions hide the differences between the writers: some run a single element writer, others
// build a larger part and cut out the piece of interest. Two further tests cover a whole empty
// sheet part and the shared string table, where the order of calls decides the indexes.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The element `name` of a whole part (empty when the part has none).
std::string elementOf(const std::string& part, const std::string& name) {
  // The character after the name must be > or a space, so a search for "hyperlink" does not stop
  // at "<hyperlinks>". The form without attributes is tried first across the whole part.
  const auto start = part.find("<" + name + ">") != std::string::npos ? part.find("<" + name + ">")
                                                                      : part.find("<" + name + " ");
  if (start == std::string::npos) return {};
  const auto selfClosed = part.find("/>", start);
  const auto openEnd = part.find('>', start);
  // The tag closes itself only if the first /> ends at the tag's own >. In <hyperlinks><hyperlink
  // r:id="rId1"/> the first /> belongs to the child, so the search moves on to the closing tag.
  if (selfClosed != std::string::npos && selfClosed + 1 == openEnd) return part.substr(start, openEnd + 1 - start);
  const std::string close = "</" + name + ">";
  // Takes the first closing tag after the start, so the element must not contain another of the
  // same name.
  return part.substr(start, part.find(close, start) + close.size() - start);
}

using Write = std::function<std::string(const Workbook&)>;

// Runs one element writer on a writer of its own.
Write element(std::function<void(xml::Writer&, const Worksheet&)> writeElement) {
  // The callback is captured by value because the returned function outlives this call; it is
  // stored in a constant and run later by the test.
  return [writeElement](const Workbook& wb) {
    xml::Writer w;
    writeElement(w, wb.worksheets[0]);
    return w.take();
  };
}

// Writes the whole worksheet part and takes one element of it, for elements that depend on
// the cells (hyperlinks are collected by the cell loop).
Write fromSheetPart(const std::string& name) {
  return [name](const Workbook& wb) {
    // A new registry and string table per call keep style and string indexes from depending on
    // earlier cases.
    styles::Registry styles;
    shared_strings::Table strings;
    return elementOf(worksheet_part::write(wb.worksheets[0], 1, true, styles, strings).xml, name);
  };
}

const Write views = element([](xml::Writer& w, const Worksheet& ws) { worksheet_part::sheetViews(w, ws, false); });
const Write selectedViews =
    element([](xml::Writer& w, const Worksheet& ws) { worksheet_part::sheetViews(w, ws, true); });
// These element writers already have the callback's signature, so they are passed directly;
// sheetViews and columns need a lambda to supply a third argument.
const Write pageSetup = element(worksheet_part::pageSetup);
const Write sheetProperties = element(worksheet_part::sheetProperties);
const Write merges = element(worksheet_part::mergeCells);
const Write filter = element(worksheet_part::autoFilter);
// Sheet styles show as 100 + their index, so the test sees which one a column names.
const Write columns = element([](xml::Writer& w, const Worksheet& ws) {
  // The offset shows that the writer passes the sheet's own style index through the callback:
  // index 1 must come out as 101, and an unmapped 1 would fail the comparison.
  worksheet_part::columns(w, ws, [](std::uint32_t sheetStyle) { return 100 + sheetStyle; });
});
const Write definedNames = [](const Workbook& wb) {
  xml::Writer w;
  workbook_part::definedNames(w, wb);
  return w.take();
};
const Write legacyDrawing = [](const Workbook& wb) {
  xml::Writer w;
  package::Relationships rels;
  // Has to run before the return expression looks at rels, since this call registers the
  // relationships. The 3 reappears in the target names comments3.xml and vmlDrawing3.vml.
  worksheet_part::legacyDrawing(w, wb.worksheets[0], 3, rels);
  // Joins the element and its relationships so that one string shows whether the r:id matches.
  // With no notes rels stays empty, and the case can expect an empty string.
  return w.take() + (rels.empty() ? "" : rels.xml().substr(kDeclaration.size()));
};
const Write notes = [](const Workbook& wb) {
  return comments::commentsXml(wb.worksheets[0].notes(), "Velmora").substr(kDeclaration.size());
};

// One row of the table: change edits the sheet, write turns the workbook into XML, and name labels
// a failure.
struct Case {
  const char* name;
  std::function<void(Worksheet&)> change;
  Write write;
  std::string expected;
};

// These strings and the Write constants above must stay ahead of kCases, which copies them while
// it is built; globals in one source file are initialized from top to bottom.
const std::string kNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const std::string kRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
const std::string kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

const Case kCases[] = {
    {"views: the default", [](Worksheet&) {}, views, R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews>)"},
    {"views: selected tab without grid lines", [](Worksheet& ws) { ws.setShowGridLines(false); }, selectedViews,
     R"(<sheetViews><sheetView showGridLines="0" tabSelected="1" workbookViewId="0"/></sheetViews>)"},
    {"pane: first row frozen", [](Worksheet& ws) { ws.freeze(1); }, views,
     R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" )"
     R"(state="frozen"/><selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView></sheetViews>)"},
    {"pane: two columns frozen", [](Worksheet& ws) { ws.freeze(0, 2); }, views,
     R"(<sheetViews><sheetView workbookViewId="0"><pane xSplit="2" topLeftCell="C1" activePane="topRight" )"
     R"(state="frozen"/><selection pane="topRight" activeCell="C1" sqref="C1"/></sheetView></sheetViews>)"},
    {"pane: rows and a column frozen", [](Worksheet& ws) { ws.freeze(3, 1); }, views,
     R"(<sheetViews><sheetView workbookViewId="0"><pane xSplit="1" ySplit="3" topLeftCell="B4" activePane="bottomRight" )"
     R"(state="frozen"/><selection pane="bottomRight" activeCell="B4" sqref="B4"/></sheetView></sheetViews>)"},
    {"page setup: none", [](Worksheet&) {}, pageSetup, ""},
    {"page setup: A4 landscape, one page wide",
     [](Worksheet& ws) { ws.setPageSetup(PageSetup{9, Orientation::Landscape, true, 1, 0}); }, pageSetup,
     R"(<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>)"},
    {"page setup: orientation only",
     [](Worksheet& ws) { ws.setPageSetup(PageSetup{0, Orientation::Portrait, false, 1, 1}); }, pageSetup,
     R"(<pageSetup orientation="portrait"/>)"},
    {"sheet properties: fit to pages",
     [](Worksheet& ws) { ws.setPageSetup(PageSetup{0, Orientation::Default, true, 2, 3}); }, sheetProperties,
     R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)"},
    {"sheet properties: none without fitting", [](Worksheet& ws) { ws.setPageSetup(PageSetup{9}); },
     sheetProperties, ""},
    {"print area: quoted sheet name, absolute range",
     [](Worksheet& ws) {
       // The apostrophe tests quoting: inside the quoted sheet name it is doubled, giving 'Rack''s
       // A'. Column 19 becomes S.
       ws.setName("Rack's A");
       ws.setPrintArea(CellRange{1, 1, 60, 19});
     },
     definedNames,
     R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">'Rack''s A'!$A$1:$S$60</definedName>)"
     R"(</definedNames>)"},
    {"print area and filter: the filter's hidden name first",
     [](Worksheet& ws) {
       // The print area is set first on purpose, as the filter's name is still expected ahead of
       // it in the output.
       ws.setPrintArea(CellRange{1, 1, 10, 9});
       ws.setAutoFilter(CellRange{1, 1, 1, 9});
     },
     definedNames,
     R"(<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">'Sheet1'!$A$1:$I$1)"
     R"(</definedName><definedName name="_xlnm.Print_Area" localSheetId="0">'Sheet1'!$A$1:$I$10</definedName>)"
     R"(</definedNames>)"},
    {"filter", [](Worksheet& ws) { ws.setAutoFilter(CellRange{1, 1, 1, 9}); }, filter, R"(<autoFilter ref="A1:I1"/>)"},
    {"merges: in the order added", [](Worksheet& ws) {
       ws.merge(1, 1, 1, 3);
       ws.merge(2, 1, 3, 2);
     },
     merges, R"(<mergeCells count="2"><mergeCell ref="A1:C1"/><mergeCell ref="A2:B3"/></mergeCells>)"},
    {"merges: one overlapping an earlier one is left out", [](Worksheet& ws) {
       // A1:B2 and B2:C3 share the cell B2. The second merge must vanish from the count as well as
       // from the list.
       ws.merge(1, 1, 2, 2);
       ws.merge(2, 2, 3, 3);
     },
     merges, R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells>)"},
    {"hyperlinks: external by relationship, internal by location; none from a covered cell",
     [](Worksheet& ws) {
       // The element holds just rId1 for this link, as the address itself belongs in the
       // relationships. The next link starts with #, so it becomes a location without the # and
       // uses no relationship.
       ws.setValue(1, 1, CellValue{std::in_place_type<Hyperlink>, Hyperlink{"site", "https://example.com/?a=1&b=2"}});
       ws.setValue(2, 2, CellValue{std::in_place_type<Hyperlink>, Hyperlink{"back", "#'Sheet 2'!A1"}});
       // Merges A3:B3, which leaves B3 covered by A3; the link set on B3 must then produce no
       // hyperlink element.
       ws.merge(3, 1, 3, 2);
       ws.setValue(3, 2, CellValue{std::in_place_type<Hyperlink>, Hyperlink{"hidden", "https://example.com/c"}});
     },
     fromSheetPart("hyperlinks"),
     R"(<hyperlinks><hyperlink ref="A1" r:id="rId1"/><hyperlink ref="B2" location="'Sheet 2'!A1"/></hyperlinks>)"},
    {"column formats: equal neighbours in one range, styles and hidden columns", [](Worksheet& ws) {
       // Columns 1 and 2 share width 12 and collapse into min 1, max 2. Column 4 has a style but
       // no width, so it is written with 8.43 and without customWidth.
       ws.setColumnWidth(1, 12);
       ws.setColumnWidth(2, 12);
       ws.setColumnWidth(3, 8.5);
       CellStyle text;
       text.numberFormat = "@";
       ws.setColumnStyle(4, text);
     },
     columns,
     R"(<cols><col min="1" max="2" width="12" customWidth="1"/><col min="3" max="3" width="8.5" customWidth="1"/>)"
     R"(<col min="4" max="4" width="8.43" style="101"/></cols>)"},
    {"column formats: none", [](Worksheet&) {}, columns, ""},
    {"notes: by position, default author, preserved spaces",
     [](Worksheet& ws) {
       // Added in reverse of the expected order: B1 must come out before A2. This note names no
       // author and gets the default, whose authorId is its position in the authors list, here 1.
       ws.setNote(2, 1, "  two\nlines");
       ws.setNote(1, 2, "B1 & <note>", "Ann");
     },
     notes,
     "<comments " + kNs +
         R"(><authors><author>Ann</author><author>Velmora</author></authors><commentList>)"
         R"(<comment ref="B1" authorId="0"><text><r><t>B1 &amp; &lt;note&gt;</t></r></text></comment>)"
         R"(<comment ref="A2" authorId="1"><text><r><t xml:space="preserve">  two)"
         "\n"
         R"(lines</t></r></text></comment></commentList></comments>)"},
    {"notes: the drawing and its relationships", [](Worksheet& ws) { ws.setNote(1, 1, "x"); }, legacyDrawing,
     R"(<legacyDrawing r:id="rId2"/>)" + kRels + R"(<Relationship Id="rId1" Type=")" + kRelType +
         R"(comments" Target="../comments3.xml"/><Relationship Id="rId2" Type=")" + kRelType +
         R"(vmlDrawing" Target="../drawings/vmlDrawing3.vml"/></Relationships>)"},
    {"notes: none", [](Worksheet&) {}, legacyDrawing, ""},
};

}  // namespace

TEST(SpreadsheetWriterElements, ExactXmlPerModelChange) {
  for (const Case& c : kCases) {
    // A new workbook per case keeps one change from leaking into the next, and the added sheet is
    // the worksheets[0] that the writers read.
    Workbook wb;
    c.change(wb.addWorksheet("Sheet1"));
    EXPECT_EQ(c.write(wb), c.expected) << c.name;
  }
}

TEST(SpreadsheetWriterElements, AnEmptySheetPart) {
  Workbook wb;
  wb.addWorksheet("Sheet1");
  styles::Registry styles;
  shared_strings::Table strings;
  // Pins the order of the elements too, which the schema fixes. Optional ones such as cols and
  // mergeCells are absent, while sheetData appears even without rows.
  EXPECT_EQ(worksheet_part::write(wb.worksheets[0], 1, true, styles, strings).xml,
            std::string(kDeclaration) + "<worksheet " + kNs +
                R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                R"(<dimension ref="A1"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
                R"(<sheetFormatPr defaultRowHeight="15"/><sheetData></sheetData>)"
                R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
                R"(</worksheet>)");
}

// Shared strings keep spaces at the ends (a tab inside needs no marking there, unlike notes).
TEST(SpreadsheetWriterElements, SharedStringsKeepSpacesAndCountEveryUse) {
  shared_strings::Table strings;
  EXPECT_EQ(strings.add(std::string("a")), 0u);
  EXPECT_EQ(strings.add(std::string(" b")), 1u);
  // A repeated string returns its first index and adds no entry, though it still raises the use
  // count.
  EXPECT_EQ(strings.add(std::string("a")), 0u);
  EXPECT_EQ(strings.add(std::string("c\td")), 2u);
  EXPECT_EQ(strings.add(std::string()), 3u);
  // Five add calls give count 5; "a" came twice, so four entries remain. The empty string has an
  // entry of its own, and only " b" is marked to preserve spaces.
  EXPECT_EQ(strings.xml(), std::string(kDeclaration) + "<sst " + kNs +
                               R"( count="5" uniqueCount="4"><si><t>a</t></si><si><t xml:space="preserve"> b</t></si>)"
                               "<si><t>c\td</t></si><si><t></t></si></sst>");
}
