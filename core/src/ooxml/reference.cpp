// A1-style cell and range references.
#include <algorithm>

#include "velmora/ooxml/cell.hpp"

namespace velmora::ooxml {

std::string columnName(std::uint32_t column) {
  std::string out;
  while (column > 0) {
    std::uint32_t rem = (column - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + rem));
    column = (column - 1) / 26;
  }
  return out;
}

std::string cellReference(std::uint32_t row, std::uint32_t column) {
  return columnName(column) + std::to_string(row);
}

std::string rangeReference(const CellRange& r) {
  std::string a = cellReference(r.firstRow, r.firstColumn);
  if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn) return a;
  return a + ":" + cellReference(r.lastRow, r.lastColumn);
}

std::optional<CellPosition> parseCellReference(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  std::uint32_t col = 0;
  std::size_t letters = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    if (++letters > 3) return std::nullopt;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    ++i;
  }
  if (letters == 0 || col > kMaxColumns) return std::nullopt;
  if (i < s.size() && s[i] == '$') ++i;
  std::uint32_t row = 0;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (++digits > 7) return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(s[i] - '0');
    ++i;
  }
  if (digits == 0 || i != s.size() || row == 0 || row > kMaxRows) return std::nullopt;
  return CellPosition{row, col};
}

std::optional<CellRange> parseRangeReference(std::string_view s) {
  auto colon = s.find(':');
  auto a = parseCellReference(s.substr(0, colon));
  if (!a) return std::nullopt;
  CellPosition b = *a;
  if (colon != std::string_view::npos) {
    auto p = parseCellReference(s.substr(colon + 1));
    if (!p) return std::nullopt;
    b = *p;
  }
  return CellRange{std::min(a->row, b.row), std::min(a->column, b.column), std::max(a->row, b.row),
                   std::max(a->column, b.column)};
}

}  // namespace velmora::ooxml
