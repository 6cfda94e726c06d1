// Vector output: the diagram as an SVG document, drawn by the same layout as the PNG.
//
// The SVG surface writes one element per drawing call, in CSS pixels at scale 1: filled
// and stroked rectangles as <rect>, texts as <text> in the diagram's font family list
// (with the usual CJK fallbacks), every text and attribute value escaped. It measures
// texts through a measurer given by its owner (Pango in the command-line tool, the
// canvas in the pages), so the fitting and "…" truncation come out as in the PNG drawn
// in the same place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/exports/drawing.hpp"
#include "velmora/settings.hpp"

namespace velmora::exports {

// The advance width of a text in a font, in layout units.
using TextMeasurer = std::function<double(std::string_view text, const Font& font)>;

// The CSS family list written for every SVG text: the diagram's faces, then the common
// CJK faces of the platforms, then the generic sans-serif one.
inline constexpr std::string_view svgFontFamilies =
    "\"Microsoft YaHei\",\"PingFang SC\",\"Hiragino Sans GB\",\"Noto Sans CJK SC\","
    "\"Source Han Sans SC\",\"WenQuanYi Micro Hei\",sans-serif";

// Text with "&", "<", ">", the double quote and the apostrophe escaped, and characters
// that XML 1.0 cannot carry (C0 controls other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, malformed UTF-8) replaced by U+FFFD.
void appendXmlEscaped(std::string& out, std::string_view text);

class SvgSurface final : public DrawingSurface {
 public:
  // A document of width × height CSS pixels (its view box the same), titled `title`.
  SvgSurface(double width, double height, TextMeasurer measure, std::string_view title);

  void fillRect(double x, double y, double width, double height, std::string_view color) override;
  void strokeRect(double x, double y, double width, double height, std::string_view color,
                  double lineWidth) override;
  void fillText(std::string_view text, double x, double y, const Font& font, TextAlign align,
                std::string_view color, std::optional<double> maxWidth) override;
  double measureText(std::string_view text, const Font& font) override;
  // A vector surface has no raster to encode.
  std::vector<std::uint8_t> encodePng() override { return {}; }

  // Closes the document and yields its text; the surface takes no more drawing after it.
  std::string finish();

 private:
  void number(double value);
  void attribute(std::string_view name, double value);
  void colorAttribute(std::string_view name, std::string_view color);

  std::string out_;
  TextMeasurer measure_;
  std::unordered_map<std::string, double> measured_;
};

// The whole diagram as one SVG document of the diagram's size in layout units (no bound
// on its size). Fails with an InputError carrying the settings' issues.
std::string generateSvgDiagram(const DiagramData& data, const Settings& settings, const TextMeasurer& measure);

// ── Pages: one rack per page ─────────────────────────────────────────────────────────
// A rack page, in layout units: the title, the rack's summary line (its name, device count
// and capacity; only with rack statistics on), the legend of the rack's own types, then
// the rack block centred below. Printed outputs scale it whole to their printable area.
struct RackPageLayout {
  int width = 0;
  int height = 0;
  double summaryY = 0;       // middle of the summary line (unused without statistics)
  double legendHeadingY = 0;
  double legendTop = 0;
  double rackTop = 0;
  double rackX = 0;
  std::vector<std::string> types;  // the rack's types, in the order met from the top down
};

// Validates the settings and lays out the page of every rack, in the order of `racks`.
// Fails with an InputError carrying the settings' issues.
std::vector<RackPageLayout> planRackPages(const DiagramData& data, const Settings& settings);

// Draws one rack's page (the rack one of data's) with its top-left corner at the surface's origin.
void drawRackPage(DrawingSurface& surface, const RackPageLayout& page, const DiagramData& data, const Rack& rack,
                  const Settings& settings);

// Every rack's page as its own SVG document (no XML declaration, so each can also be
// placed in an HTML page). Fails with an InputError carrying the settings' issues.
std::vector<std::string> generateSvgRackPages(const DiagramData& data, const Settings& settings,
                                              const TextMeasurer& measure);

}  // namespace velmora::exports
