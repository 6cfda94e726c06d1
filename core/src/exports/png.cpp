// The PNG diagram: layout, text fitting and the drawing order, against a DrawingSurface.
#include "velmora/exports/png.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "velmora/colors.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora::exports {

namespace {

// Layout constants (layout units).
constexpr double uColumnWidth = 27;
constexpr double deviceColumnWidth = 194;
constexpr int rackWidth = 248;  // 27 + 194 + 27
constexpr int columnPitch = 270;  // rack width + horizontal gap 22
constexpr double uRowHeight = 32;
constexpr int margin = 32;
constexpr double headerHeight = 30;
constexpr int topPartWithStats = 56;
constexpr int topPartWithoutStats = 38;
constexpr int rackRowGap = 34;
constexpr int legendRowPitch = 30;
constexpr double swatchHeight = 24;

constexpr std::string_view white = "#FFFFFF";
constexpr std::string_view titleColor = "#14233C";
constexpr std::string_view mutedColor = "#64748B";
constexpr std::string_view legendHeadingColor = "#233858";
constexpr std::string_view headerColor = "#1B2C47";
constexpr std::string_view uCellColor = "#F1F5F9";
constexpr std::string_view emptyCellColor = "#F8FAFC";
constexpr std::string_view outlineColor = "#D9E2EC";

long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

// The rack's U rows from its top, (x, top0): the U number cells either side, the empty
// device cell between, their outlines and the numbers.
void drawGrid(DrawingSurface& surface, double x, double top0, int maxU) {
  const TextStyle uNumber{.color = mutedColor, .size = 10, .align = TextAlign::center};
  for (int u = maxU; u >= 1; --u) {
    const double top = top0 + (maxU - u) * uRowHeight;
    const double rightX = x + uColumnWidth + deviceColumnWidth;
    surface.fillRect(x, top, uColumnWidth, uRowHeight, uCellColor);
    surface.fillRect(rightX, top, uColumnWidth, uRowHeight, uCellColor);
    surface.fillRect(x + uColumnWidth, top, deviceColumnWidth, uRowHeight, emptyCellColor);
    strokeCell(surface, x, top, uColumnWidth, uRowHeight, outlineColor);
    strokeCell(surface, x + uColumnWidth, top, deviceColumnWidth, uRowHeight, outlineColor);
    strokeCell(surface, rightX, top, uColumnWidth, uRowHeight, outlineColor);
    const std::string number = std::to_string(u);
    drawText(surface, number, x + 13.5, top + 16, 23, uNumber);
    drawText(surface, number, x + 234.5, top + 16, 23, uNumber);
  }
}

void drawRack(DrawingSurface& surface, const DiagramData& data, const Rack& rack, double x, double y,
              int maxU, const Settings& settings, bool stats, std::string_view language) {
  surface.fillRect(x, y, rackWidth, headerHeight, headerColor);
  drawText(surface, rack.name, x + 124, y + 15, 236,
           {.color = white, .size = 14, .bold = true, .align = TextAlign::center});
  if (stats) {
    auto line = translate("{n} 台设备 · {u}U", language,
                          {{"n", static_cast<long long>(rack.deviceIndexes.size())}, {"u", maxU}});
    drawText(surface, line, x + 124, y + 43, 236,
             {.color = mutedColor, .size = 10, .align = TextAlign::center});
  }
  const double top0 = y + (stats ? topPartWithStats : topPartWithoutStats);
  // The U grid is the same picture in every rack of this capacity.
  if (surface.beginGroup("rack grid " + std::to_string(maxU), x, top0, rackWidth, maxU * uRowHeight)) {
    drawGrid(surface, x, top0, maxU);
    surface.endGroup();
  }
  for (const Device& device : data.devicesOf(rack)) {
    const double top = top0 + (maxU - device.end) * uRowHeight;
    const double height = (device.end - device.start + 1) * uRowHeight;
    const std::string color = resolveTypeColor(device.type, settings.colors);
    surface.fillRect(x + uColumnWidth, top, deviceColumnWidth, height, color);
    strokeCell(surface, x + uColumnWidth, top, deviceColumnWidth, height, white);
    const auto lines = deviceLabelLines(device, settings);
    if (lines.empty()) continue;
    const double n = static_cast<double>(lines.size());
    const double pitch = std::min(14.0, (height - 4) / n);
    const double size = std::min(11.0, pitch / 1.2);
    const double first = top + height / 2 - (n - 1) * pitch / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      drawText(surface, lines[i], x + uColumnWidth + 97, first + pitch * static_cast<double>(i), 184,
               {.color = white, .size = size, .bold = true, .align = TextAlign::center, .fit = TextFit::fit});
    }
  }
}

}  // namespace

void drawRackBlock(DrawingSurface& surface, const DiagramData& data, const Rack& rack, double x, double y,
                   const Settings& settings) {
  drawRack(surface, data, rack, x, y, settings.capacity(), settings, isRackStatsShown(settings),
           settings.languageCode());
}

std::string cssFont(const Font& font) {
  std::string out = font.bold ? "700 " : "400 ";
  out += text::numberToText(font.size);
  out += "px ";
  out += drawingFontFamilies;
  return out;
}

std::string pngNoSurfaceMessage(std::string_view language) {
  return translate("当前环境无法创建图片画布。", language);
}

std::string pngEncodeFailedMessage(std::string_view language) {
  return translate("PNG 编码失败。", language);
}

void drawText(DrawingSurface& surface, std::string_view text, double x, double y, double maxWidth,
              const TextStyle& style) {
  Font font{.size = style.size, .bold = style.bold};
  if (style.fit == TextFit::fit) {
    const double measured = surface.measureText(text, font);
    if (measured > maxWidth) {
      font.size = style.size * maxWidth / measured;
      surface.fillText(text, x, y, font, style.align, style.color, maxWidth);
    } else {
      surface.fillText(text, x, y, font, style.align, style.color, std::nullopt);
    }
    return;
  }
  // Truncation works on whole characters (code points), so a character outside the
  // Basic Multilingual Plane is never split.
  std::u32string chars = text::decode(text);
  std::string current(text);
  while (chars.size() > 1 && surface.measureText(current, font) > maxWidth) {
    chars.resize(chars.size() - 2);
    chars.push_back(U'\u2026');
    current = text::encode(chars);
  }
  surface.fillText(current, x, y, font, style.align, style.color, std::nullopt);
}

void strokeCell(DrawingSurface& surface, double x, double y, double width, double height,
                std::string_view color) {
  surface.strokeRect(x + 0.5, y + 0.5, width - 1, height - 1, color, 1);
}

PngLayout layoutDiagram(const DiagramData& data, const Settings& settings) {
  auto issues = validateSettings(settings);
  if (!issues.empty()) throw InputError(std::move(issues));
  const long long perRow = settings.racksPerRow();
  const long long maxU = settings.capacity();
  const bool stats = isRackStatsShown(settings);

  PngLayout layout;
  const long long legendRows = std::max<long long>(1, ceilDiv(static_cast<long long>(data.types.size()), perRow));
  const long long rackRows = ceilDiv(static_cast<long long>(data.racks.size()), perRow);
  const long long width = 2 * margin + perRow * rackWidth + (perRow - 1) * (columnPitch - rackWidth);
  const long long block = (stats ? topPartWithStats : topPartWithoutStats) + 32 * maxU;
  const long long firstRackTop = 188 + legendRowPitch * legendRows;
  const long long height = firstRackTop + rackRows * block + std::max<long long>(0, rackRows - 1) * rackRowGap + margin;

  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  layout.legendRows = static_cast<int>(legendRows);
  layout.rackRows = static_cast<int>(rackRows);
  layout.blockHeight = static_cast<int>(block);
  layout.firstRackTop = static_cast<int>(firstRackTop);
  return layout;
}

PngLayout planPngDiagram(const DiagramData& data, const Settings& settings) {
  PngLayout layout = layoutDiagram(data, settings);
  const long long pw = static_cast<long long>(layout.width) * 2;
  const long long ph = static_cast<long long>(layout.height) * 2;
  if (pw > pngMaxSide || ph > pngMaxSide || pw * ph > pngMaxPixels) {
    throw InputError({translate("机柜图过大，无法生成单张 PNG。请减少机柜数量或每柜 U 数后重试。",
                                settings.languageCode())});
  }
  return layout;
}

void drawPngDiagram(DrawingSurface& surface, const PngLayout& layout, const DiagramData& data,
                    const Settings& settings) {
  const std::string_view language = settings.languageCode();
  const int perRow = settings.racksPerRow();
  const int maxU = settings.capacity();
  const bool stats = isRackStatsShown(settings);
  const double textWidth = layout.width - 2.0 * margin;

  surface.fillRect(0, 0, layout.width, layout.height, white);

  drawText(surface, translate("机房机柜图", language), margin, 51, textWidth,
           {.color = titleColor, .size = 27, .bold = true, .fit = TextFit::fit});
  const auto summary = translate("{racks} 个机柜  ·  {devices} 台设备  ·  每柜 {u}U", language,
                                 {{"racks", static_cast<long long>(data.racks.size())},
                                  {"devices", static_cast<long long>(data.devices.size())},
                                  {"u", maxU}});
  drawText(surface, summary, margin, 89, textWidth,
           {.color = mutedColor, .size = 13, .fit = TextFit::fit});
  drawText(surface, translate("设备类型图例", language), margin, 132, textWidth,
           {.color = legendHeadingColor, .size = 14, .bold = true});

  for (std::size_t g = 0; g < data.types.size(); ++g) {
    const double x = margin + columnPitch * static_cast<double>(g % perRow);
    const double y = 152 + legendRowPitch * static_cast<double>(g / perRow);
    const std::string& type = data.types[g];
    surface.fillRect(x, y, rackWidth, swatchHeight, resolveTypeColor(type, settings.colors));
    drawText(surface, localizeType(type, language), x + 124, y + 12, 240,
             {.color = white, .size = 11, .bold = true, .align = TextAlign::center});
  }

  for (std::size_t r = 0; r < data.racks.size(); ++r) {
    const double x = margin + columnPitch * static_cast<double>(r % perRow);
    const double y = layout.firstRackTop + (layout.blockHeight + rackRowGap) * static_cast<double>(r / perRow);
    drawRack(surface, data, data.racks[r], x, y, maxU, settings, stats, language);
  }
}

std::vector<std::uint8_t> generatePngDiagram(const DiagramData& data, const Settings& settings,
                                             const SurfaceFactory& createSurface) {
  const PngLayout layout = planPngDiagram(data, settings);
  std::unique_ptr<DrawingSurface> surface =
      createSurface ? createSurface(layout.pixelWidth(), layout.pixelHeight(), pngScale) : nullptr;
  if (!surface) throw std::runtime_error(pngNoSurfaceMessage(settings.languageCode()));
  drawPngDiagram(*surface, layout, data, settings);
  std::vector<std::uint8_t> bytes = surface->encodePng();
  if (bytes.empty()) throw std::runtime_error(pngEncodeFailedMessage(settings.languageCode()));
  return bytes;
}

}  // namespace velmora::exports
