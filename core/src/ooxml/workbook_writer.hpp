// The workbook part (xl/workbook.xml): the sheets in tab order, the active tab and the
// defined names. Internal: the tests reach the element writers here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ooxml/xml_writer.hpp"
#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::workbook_part {

// The part; sheetRelIds are the worksheets' relationship ids, in tab order.
std::string write(const Workbook& wb, std::size_t activeTab, const std::vector<std::string>& sheetRelIds);

// <definedNames>: every sheet's filter range and print area (nothing when none has one).
void definedNames(xml::Writer& w, const Workbook& wb);

}  // namespace velmora::ooxml::workbook_part
