// The PNG image: the whole diagram (title, summary line, type legend and every rack
// elevation) drawn on one raster at two pixels per layout unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/exports/drawing.hpp"
#include "velmora/settings.hpp"

namespace velmora::exports {

inline constexpr double pngScale = 2;
// Bounds of the raster, in pixels.
inline constexpr long long pngMaxSide = 16384;
inline constexpr long long pngMaxPixels = 64'000'000;

// Size of the image, computed before any surface exists.
struct PngLayout {
  int width = 0;          // W, layout units
  int height = 0;         // H, layout units
  int legendRows = 1;     // L
  int rackRows = 0;       // N
  int blockHeight = 0;    // B: one rack block
  int firstRackTop = 0;   // R0: top of the first rack row
  int pixelWidth() const { return static_cast<int>(width * pngScale); }
  int pixelHeight() const { return static_cast<int>(height * pngScale); }
};

// Validates the settings and computes the diagram's size in layout units, with no bound on
// it (the vector output draws any number of racks). Fails with an InputError carrying the
// settings' issues.
PngLayout layoutDiagram(const DiagramData& data, const Settings& settings);

// Validates the settings and computes the image size. Fails with an InputError carrying
// the settings' issues, or the single too-large issue when the raster would exceed
// pngMaxSide on a side or pngMaxPixels in all.
PngLayout planPngDiagram(const DiagramData& data, const Settings& settings);

// Draws the diagram on a surface of the planned size (background included).
void drawPngDiagram(DrawingSurface& surface, const PngLayout& layout, const DiagramData& data,
                    const Settings& settings);

// One rack block (header bar, statistics line, U grid, devices) with its top-left corner
// at (x, y), as the diagram draws it: 248 units wide, PngLayout::blockHeight high. The
// rack is one of data's.
void drawRackBlock(DrawingSurface& surface, const DiagramData& data, const Rack& rack, double x, double y,
                   const Settings& settings);

// Plans, creates the surface, draws and encodes. Fails with an InputError (invalid
// settings, image too large) or with a std::runtime_error carrying one translated
// message (no surface could be created, the encoder yielded nothing).
std::vector<std::uint8_t> generatePngDiagram(const DiagramData& data, const Settings& settings,
                                             const SurfaceFactory& createSurface);

// The two plain failures, in a language.
std::string pngNoSurfaceMessage(std::string_view language);
std::string pngEncodeFailedMessage(std::string_view language);

// How a text that is too wide is handled.
enum class TextFit {
  fit,       // scaled down to the width limit (fractional size), never cut
  truncate,  // cut and ended with "…", drawn at the requested size
};

struct TextStyle {
  std::string_view color;
  double size = 10;
  bool bold = false;
  TextAlign align = TextAlign::left;
  TextFit fit = TextFit::truncate;
};

// Draws one text at (x, y) within a width limit, by the style's fit mode.
void drawText(DrawingSurface& surface, std::string_view text, double x, double y, double maxWidth,
              const TextStyle& style);

// A 1-unit outline inside the rectangle.
void strokeCell(DrawingSurface& surface, double x, double y, double width, double height,
                std::string_view color = "#D9E2EC");

}  // namespace velmora::exports
