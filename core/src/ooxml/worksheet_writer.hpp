// The worksheet part (xl/worksheets/sheetN.xml). Every element but the cells is written
// by its own function below through xml::Writer; the cell loop appends its markup
// directly (see worksheet_writer.cpp). Internal: the tests reach the element writers here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ooxml/package_parts.hpp"
#include "ooxml/shared_strings_writer.hpp"
#include "ooxml/styles_writer.hpp"
#include "ooxml/xml_writer.hpp"
#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::worksheet_part {

struct Output {
  std::string xml;
  package::Relationships rels;  // hyperlinks, notes
};

// The part of the sheetNumber-th worksheet (1-based); its cell formats go into the
// workbook's style table and its texts into the shared strings.
Output write(const Worksheet& ws, std::uint32_t sheetNumber, bool selected, styles::Registry& styles,
             shared_strings::Table& strings);

// ---- the elements, in the order of the part

// The workbook's cell format index of a sheet style.
using XfOf = std::function<std::uint32_t(std::uint32_t sheetStyle)>;
// A hyperlink met in the cells: its cell reference and target ("#Sheet!A1" inside the workbook).
using CellLink = std::pair<std::string, std::string>;

void sheetProperties(xml::Writer& w, const Worksheet& ws);          // <sheetPr>, when fitting to pages
void sheetViews(xml::Writer& w, const Worksheet& ws, bool selected);  // <sheetViews> with a frozen pane
void sheetFormat(xml::Writer& w);                                    // <sheetFormatPr>
void columns(xml::Writer& w, const Worksheet& ws, const XfOf& xfOf);  // <cols>
void autoFilter(xml::Writer& w, const Worksheet& ws);
void mergeCells(xml::Writer& w, const Worksheet& ws);
void hyperlinks(xml::Writer& w, const std::vector<CellLink>& links, package::Relationships& rels);
void pageMargins(xml::Writer& w);
void pageSetup(xml::Writer& w, const Worksheet& ws);
// <legacyDrawing> of the notes, with the relationships to the comments part and its drawing.
void legacyDrawing(xml::Writer& w, const Worksheet& ws, std::uint32_t sheetNumber, package::Relationships& rels);

}  // namespace velmora::ooxml::worksheet_part
