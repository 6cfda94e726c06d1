// Cell notes: the comments part and the legacy VML drawing that Excel needs to show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::comments {

// xl/commentsN.xml; notes without an author are credited to defaultAuthor.
std::string commentsXml(const std::vector<Note>& notes, const std::string& defaultAuthor);
// xl/drawings/vmlDrawingN.vml for the same notes; sheetNumber (1-based) keeps shape ids
// unique across the workbook.
std::string vmlDrawing(const std::vector<Note>& notes, std::uint32_t sheetNumber);

}  // namespace velmora::ooxml::comments
