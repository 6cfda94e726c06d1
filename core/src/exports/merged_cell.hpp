// Writing a merged box: the value goes into the range's top-left cell and every cell the
// range covers takes the same style, so the box is filled and bordered as a whole.
#pragma once

#include "velmora/ooxml/worksheet.hpp"

namespace velmora::exports {

inline void mergedCell(ooxml::Worksheet& sheet, const ooxml::CellRange& range, ooxml::CellValue value,
                       const ooxml::CellStyle& style) {
  const std::uint32_t id = sheet.addStyle(style);
  for (std::uint32_t r = range.firstRow; r <= range.lastRow; ++r)
    for (std::uint32_t c = range.firstColumn; c <= range.lastColumn; ++c) sheet.setStyleId(r, c, id);
  sheet.setValue(range.firstRow, range.firstColumn, std::move(value));
  sheet.merge(range);
}

}  // namespace velmora::exports
