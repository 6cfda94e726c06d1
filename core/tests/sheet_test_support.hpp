// Small readers of a worksheet model for the export tests.
#pragma once

#include <string>
#include <variant>

#include "velmora/ooxml/worksheet.hpp"

namespace sheet_test {

// The text at a position, or "<not text>" for any other value.
inline std::string text(const velmora::ooxml::Worksheet& s, std::uint32_t r, std::uint32_t c) {
  const velmora::ooxml::CellValue& v = s.valueAt(r, c);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string("<not text>");
}

inline bool hasMerge(const velmora::ooxml::Worksheet& s, const velmora::ooxml::CellRange& range) {
  for (const velmora::ooxml::CellRange& m : s.mergedRanges())
    if (m == range) return true;
  return false;
}

}  // namespace sheet_test
