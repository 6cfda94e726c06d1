// The Excel drawing workbook: every rack as a block of cells whose rows are its U
// positions, every device as a merged, coloured cell, and a filterable details sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/settings.hpp"

namespace velmora::exports {

// Style records of the exports. Colours are "#" and six hexadecimal digits (solidFill) or
// six hexadecimal digits (exportFont); the written ARGB texts are upper case with "FF" in
// front.
ooxml::Fill solidFill(std::string_view color);
ooxml::Border thinBorder();
ooxml::Font exportFont(bool bold = false, std::string_view color = "1B2940", double size = 10);

// The layout quantities of the drawing sheet (rows and columns count from 1).
struct DiagramLayout {
  int u = 0;                  // rack capacity
  int perRow = 0;             // racks per row
  std::uint32_t lastColumn;   // E = 4 × perRow − 1
  std::uint32_t legendRows;   // L = max(1, ceil(types ÷ perRow))
  std::uint32_t headRows;     // f: 2 with the statistics line, else 1
  std::uint32_t pitch;        // H = U + f + 3, rows from one rack row to the next
  std::uint32_t firstRackRow; // T = 6 + L
  std::uint32_t rackRows;     // R = ceil(racks ÷ perRow)

  // The last row of the print area: T + R × H − 2.
  std::uint32_t printLastRow() const { return firstRackRow + rackRows * pitch - 2; }
};
DiagramLayout diagramLayout(const DiagramData& data, const Settings& settings);

// The font size of a device box: the smallest of 9, the height limit for `rows` rows of
// `lines` and the width limit of the widest line; not rounded.
double deviceLabelFontSize(const std::vector<std::string>& lines, int rows);

// The drawing workbook as a model, created at the moment of writing. Throws InputError
// with the settings' problems when the settings are invalid.
ooxml::Workbook buildExcelDiagram(const DiagramData& data, const Settings& settings);

// The bytes of the drawing workbook. Throws InputError when the settings are invalid.
std::vector<std::uint8_t> generateExcelDiagram(const DiagramData& data, const Settings& settings);

}  // namespace velmora::exports
