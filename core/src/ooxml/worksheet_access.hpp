// Direct access to a worksheet's storage for the reader, which fills rows in bulk.
#pragma once

#include <algorithm>

#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::detail {

struct WorksheetAccess {
  static std::vector<Row>& rows(Worksheet& w) {
    w.invalidate();
    return w.rows_;
  }
  static std::vector<CellRange>& merges(Worksheet& w) {
    w.invalidate();
    return w.merges_;
  }
  static std::map<std::uint32_t, Column>& columns(Worksheet& w) { return w.columns_; }
  // The merged ranges the read accessors use: overlapping ranges removed.
  static const std::vector<CellRange>& effectiveMerges(const Worksheet& w);
};

}  // namespace velmora::ooxml::detail
