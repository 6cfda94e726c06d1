// The Excel drawing workbook: the drawing sheet (title, summary, legend, one block of
// cells per rack) and the details sheet (one filterable row per device).
#include "velmora/exports/excel.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <utility>

#include "velmora/colors.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"
#include "exports/merged_cell.hpp"

namespace velmora::exports {

using ooxml::Alignment;
using ooxml::Border;
using ooxml::BorderStyle;
using ooxml::CellRange;
using ooxml::CellStyle;
using ooxml::Fill;
using ooxml::Font;
using ooxml::HorizontalAlignment;
using ooxml::VerticalAlignment;
using ooxml::Worksheet;

namespace {

std::string argb(std::string_view hexDigits) {
  std::string out = "FF";
  for (char c : hexDigits) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

Alignment middleCentre(bool wrap = false) {
  return Alignment{HorizontalAlignment::Center, VerticalAlignment::Center, wrap};
}

Alignment middle(bool wrap = false) {
  return Alignment{HorizontalAlignment::General, VerticalAlignment::Center, wrap};
}

CellStyle makeStyle(Font font, Fill fill = {}, Border border = {}, Alignment alignment = {}) {
  CellStyle s;
  s.font = std::move(font);
  s.fill = std::move(fill);
  s.border = std::move(border);
  s.alignment = alignment;
  return s;
}

std::uint32_t ceilDiv(std::size_t a, std::size_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

void requireValid(const Settings& settings) {
  std::vector<std::string> problems = validateSettings(settings);
  if (!problems.empty()) throw InputError(std::move(problems));
}

void drawDiagramSheet(Worksheet& sheet, const DiagramData& data, const Settings& settings,
                      const DiagramLayout& layout) {
  const std::string_view lang = settings.languageCode();
  const std::uint32_t U = static_cast<std::uint32_t>(layout.u);
  const std::uint32_t P = static_cast<std::uint32_t>(layout.perRow);
  const std::uint32_t E = layout.lastColumn;
  const bool showStats = layout.headRows == 2;
  const bool commentMode = getDescriptionMode(settings) == "comment";

  sheet.setShowGridLines(false);
  sheet.setPageSetup(ooxml::PageSetup{.paperSize = 9,
                                      .orientation = ooxml::Orientation::Landscape,
                                      .fitToPage = true,
                                      .fitToWidth = 1,
                                      .fitToHeight = 0});

  // Title and summary, each merged over the whole width of the layout.
  mergedCell(sheet, CellRange{1, 1, 1, E}, ooxml::textValue(translate("机房机柜图", lang)),
             makeStyle(exportFont(true, "14233C", 19), {}, {}, middle()));
  sheet.setRowHeight(1, 36);
  mergedCell(sheet, CellRange{2, 1, 2, E},
             ooxml::textValue(translate("{racks} 个机柜  ·  {devices} 台设备  ·  每柜 {u}U", lang,
                                        {{"racks", data.racks.size()},
                                         {"devices", data.devices.size()},
                                         {"u", layout.u}})),
             makeStyle(exportFont(false, "64748B", 10)));
  sheet.setRowHeight(2, 23);

  // Legend: one entry per type, lined up with the rack columns.
  sheet.setCell(4, 1, ooxml::textValue(translate("设备类型图例", lang)), makeStyle(exportFont(true, "233858", 11)));
  for (std::size_t k = 0; k < data.types.size(); ++k) {
    const std::string& type = data.types[k];
    std::uint32_t row = 5 + static_cast<std::uint32_t>(k / P);
    std::uint32_t column = 4 * static_cast<std::uint32_t>(k % P) + 1;
    mergedCell(sheet, CellRange{row, column, row, column + 2}, ooxml::textValue(localizeType(type, lang)),
               makeStyle(exportFont(true, "FFFFFF", 10), solidFill(resolveTypeColor(type, settings)), {},
                         middleCentre()));
    sheet.setRowHeight(row, 24);
  }

  // Rack blocks. The styles shared by every U position are registered once.
  const std::uint32_t numberStyle =
      sheet.addStyle(makeStyle(exportFont(false, "8190A5", 9), solidFill("#F1F5F9"), thinBorder(), middleCentre()));
  CellStyle empty;
  empty.fill = solidFill("#F8FAFC");
  empty.border = thinBorder();
  const std::uint32_t emptyStyle = sheet.addStyle(empty);
  for (std::size_t d = 0; d < data.racks.size(); ++d) {
    const Rack& rack = data.racks[d];
    const std::uint32_t w = static_cast<std::uint32_t>(d / P);
    const std::uint32_t p = static_cast<std::uint32_t>(d % P);
    const std::uint32_t left = 4 * p + 1, device = 4 * p + 2, right = 4 * p + 3, gap = 4 * p + 4;
    const std::uint32_t A = layout.firstRackRow + w * layout.pitch;
    const std::uint32_t f = layout.headRows;

    sheet.setColumnWidth(left, 3.5);
    sheet.setColumnWidth(device, 29);
    sheet.setColumnWidth(right, 3.5);
    if (gap <= E) sheet.setColumnWidth(gap, 4);

    mergedCell(sheet, CellRange{A, left, A, right}, ooxml::textValue(rack.name),
               makeStyle(exportFont(true, "FFFFFF", 11), solidFill("#1B2C47"), {}, middleCentre()));
    sheet.setRowHeight(A, 27);

    if (showStats) {
      sheet.setCell(A + 1, device,
                    ooxml::textValue(translate("{n} 台设备 · {u}U", lang,
                                               {{"n", rack.deviceIndexes.size()}, {"u", layout.u}})),
                    makeStyle(exportFont(false, "617087", 9), {}, {}, middleCentre()));
      sheet.setRowHeight(A + 1, 21);
    }

    for (std::uint32_t u = U; u >= 1; --u) {
      const std::uint32_t row = A + f + (U - u);
      sheet.setRowHeight(row, 23);
      sheet.setValue(row, left, ooxml::numberValue(u));
      sheet.setStyleId(row, left, numberStyle);
      sheet.setStyleId(row, device, emptyStyle);
      sheet.setValue(row, right, ooxml::numberValue(u));
      sheet.setStyleId(row, right, numberStyle);
    }

    for (const Device& dev : data.devicesOf(rack)) {
      const std::uint32_t t = A + f + (U - static_cast<std::uint32_t>(dev.end));
      const std::uint32_t b = A + f + (U - static_cast<std::uint32_t>(dev.start));
      std::vector<std::string> lines = deviceLabelLines(dev, settings);
      CellStyle style = makeStyle(exportFont(true, "FFFFFF", deviceLabelFontSize(lines, static_cast<int>(b - t + 1))),
                                  solidFill(resolveTypeColor(dev.type, settings)), thinBorder(), middleCentre(true));
      if (b > t) {
        mergedCell(sheet, CellRange{t, device, b, device}, ooxml::textValue(joinLines(lines)), style);
      } else {
        sheet.setCell(t, device, ooxml::textValue(joinLines(lines)), style);
      }
      if (commentMode && !dev.description.empty()) sheet.setNote(t, device, dev.description);
    }
  }

  sheet.setPrintArea(CellRange{1, 1, layout.printLastRow(), E});
}

void drawDetailsSheet(Worksheet& sheet, const DiagramData& data, const Settings& settings) {
  const std::string_view lang = settings.languageCode();
  struct ColumnSpec {
    std::string_view header;
    double width;
  };
  static constexpr ColumnSpec columns[] = {
      {"机柜名称", 18}, {"设备名称", 24}, {"设备类型", 18}, {"开始U位", 12}, {"结束U位", 12},
      {"型号", 22},     {"序列号", 25},   {"设备说明", 42}, {"原表行号", 12},
  };

  sheet.freeze(1);
  for (std::uint32_t c = 1; c <= 9; ++c) sheet.setColumnWidth(c, columns[c - 1].width);
  for (std::uint32_t c = 1; c <= 9; ++c)
    sheet.setCell(1, c, ooxml::textValue(localizeHeader(columns[c - 1].header, lang)),
                  makeStyle(exportFont(true, "FFFFFF", 10), solidFill("#1B2C47"), {}, middle()));
  sheet.setRowHeight(1, 28);

  // One row per device; the plain style is registered once, the type cell's per type.
  const std::uint32_t plain = sheet.addStyle(makeStyle(exportFont(), {}, {}, middle(true)));
  std::unordered_map<std::string_view, std::pair<std::string, std::uint32_t>> typeCells;
  for (const std::string& type : data.types)
    typeCells.emplace(type, std::pair{localizeType(type, lang),
                                      sheet.addStyle(makeStyle(exportFont(true, "FFFFFF", 10),
                                                               solidFill(resolveTypeColor(type, settings)), {},
                                                               middle(true)))});
  std::uint32_t row = 2;
  for (const Device& dev : data.devices) {
    const auto& [typeLabel, typeStyle] = typeCells.at(dev.type);
    const ooxml::CellValue values[9] = {
        ooxml::textValue(dev.rack),        ooxml::textValue(dev.name),       ooxml::textValue(typeLabel),
        ooxml::numberValue(dev.start),     ooxml::numberValue(dev.end),      ooxml::textValue(dev.model),
        ooxml::textValue(dev.serial),      ooxml::textValue(dev.description), ooxml::numberValue(dev.sourceRow)};
    for (std::uint32_t c = 1; c <= 9; ++c) {
      sheet.setValue(row, c, values[c - 1]);
      sheet.setStyleId(row, c, c == 3 ? typeStyle : plain);
    }
    sheet.setRowHeight(row, 24);
    ++row;
  }
  sheet.setAutoFilter(CellRange{1, 1, 1, 9});
}

}  // namespace

ooxml::Fill solidFill(std::string_view color) {
  if (!color.empty() && color.front() == '#') color.remove_prefix(1);
  return Fill{argb(color)};
}

ooxml::Border thinBorder() { return Border::all(BorderStyle::Thin, "FFE0E7EF"); }

ooxml::Font exportFont(bool bold, std::string_view color, double size) {
  Font font;
  font.name = "Microsoft YaHei";
  font.bold = bold;
  font.color = argb(color);
  font.size = size;
  return font;
}

DiagramLayout diagramLayout(const DiagramData& data, const Settings& settings) {
  DiagramLayout l;
  l.u = settings.capacity();
  l.perRow = settings.racksPerRow();
  const std::size_t P = static_cast<std::size_t>(l.perRow);
  l.lastColumn = 4 * static_cast<std::uint32_t>(P) - 1;
  l.legendRows = std::max<std::uint32_t>(1, ceilDiv(data.types.size(), P));
  l.headRows = isRackStatsShown(settings) ? 2 : 1;
  l.pitch = static_cast<std::uint32_t>(l.u) + l.headRows + 3;
  l.firstRackRow = 6 + l.legendRows;
  l.rackRows = ceilDiv(data.racks.size(), P);
  return l;
}

double deviceLabelFontSize(const std::vector<std::string>& lines, int rows) {
  double widest = 0;
  for (const std::string& line : lines) {
    double width = 0;
    for (char32_t cp : text::decode(line)) width += cp > 255 ? 1 : 0.6;
    widest = std::max(widest, width);
  }
  const double n = static_cast<double>(lines.empty() ? 1 : lines.size());
  const double heightLimit = (rows * 23.0 - 4) / (n * 1.2);
  const double widthLimit = 145 / std::max(1.0, widest);
  return std::min({9.0, heightLimit, widthLimit});
}

ooxml::Workbook buildExcelDiagram(const DiagramData& data, const Settings& settings) {
  requireValid(settings);
  const std::string_view lang = settings.languageCode();
  const DiagramLayout layout = diagramLayout(data, settings);

  ooxml::Workbook book;
  book.properties.creator = translate("Velmora", lang);
  Worksheet& diagram = book.addWorksheet(std::string(sheetName(SheetKey::diagram, lang)));
  drawDiagramSheet(diagram, data, settings, layout);
  Worksheet& details = book.addWorksheet(std::string(sheetName(SheetKey::details, lang)));
  drawDetailsSheet(details, data, settings);
  return book;
}

std::vector<std::uint8_t> generateExcelDiagram(const DiagramData& data, const Settings& settings) {
  return ooxml::writeWorkbook(buildExcelDiagram(data, settings));
}

}  // namespace velmora::exports
