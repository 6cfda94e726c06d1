// Reads a workbook the way the device-list code does and walks everything the model
// offers, then writes it back; any crash, leak or sanitizer report is a finding.
#pragma once

#include <algorithm>
#include <stdexcept>

#include "velmora/ooxml/worksheet.hpp"

inline void exerciseWorkbook(std::span<const std::uint8_t> bytes) {
  using namespace velmora::ooxml;
  ReadLimits limits;
  limits.maxPartSize = 8u << 20;
  limits.maxPackageSize = 16u << 20;
  limits.maxCells = 200000;
  Workbook wb;
  try {
    wb = readWorkbook(bytes, limits);
  } catch (const WorkbookReadError&) {
    return;
  }
  std::size_t seen = 0;
  for (const Worksheet& ws : wb.worksheets) {
    std::uint32_t rows = std::min<std::uint32_t>(ws.rowCount(), 300);
    std::uint32_t cols = std::min<std::uint32_t>(ws.columnCount(), 70);
    for (std::uint32_t r = 1; r <= rows; ++r) {
      ws.forEachValue(r, [&seen](std::uint32_t, const CellValue&) { return ++seen < 100000; });
      for (std::uint32_t c = 1; c <= cols; ++c) seen += hasValue(ws.valueAt(r, c));
      seen += ws.lastCellColumn(r);
    }
  }
  try {
    std::vector<std::uint8_t> again = writeWorkbook(wb);
    Workbook back = readWorkbook(again);
    if (back.worksheets.size() != std::max<std::size_t>(wb.worksheets.size(), 1)) __builtin_trap();
  } catch (const std::invalid_argument&) {
    // sheet names that a workbook may not carry
  }
}
