// The drawing surface the PNG diagram is drawn on.
//
// The layout and every drawing decision (positions, sizes, colours, fonts, text fitting
// and truncation) live in the core; a surface only fills and strokes rectangles, draws
// and measures text, and encodes its pixels. One surface draws on the pages' canvas,
// one on Cairo in the command-line tool, and one records the calls for the tests. A
// surface that can keep a drawing and place it again (a PDF's shared forms) may also
// take the groups of calls the layout repeats unchanged in many places.
//
// Coordinates and font sizes are layout units; the surface is created with its size in
// pixels and the scale from layout units to pixels, and applies that scale itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::exports {

// The family list of every text: the preferred faces, then the generic sans-serif one
// (as a CSS font-family list).
inline constexpr std::string_view drawingFontFamilies = "\"Microsoft YaHei\", \"PingFang SC\", sans-serif";

struct Font {
  double size = 10;   // layout units
  bool bold = false;  // weight 700, otherwise 400

  int weight() const { return bold ? 700 : 400; }
  bool operator==(const Font&) const = default;
};

// The CSS font shorthand of a font: "700 13px \"Microsoft YaHei\", \"PingFang SC\", sans-serif".
std::string cssFont(const Font& font);

// Horizontal anchoring of a text at its x: its left edge or its centre. Vertically every
// text is drawn with the middle of its em box at the given y.
enum class TextAlign { left, center };

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  // Colours are "#" and six hexadecimal digits.
  virtual void fillRect(double x, double y, double width, double height, std::string_view color) = 0;
  // A stroke of the given line width centred on the rectangle's outline.
  virtual void strokeRect(double x, double y, double width, double height, std::string_view color,
                          double lineWidth) = 0;
  // One line of text; with a maximum width a wider text is compressed horizontally to fit.
  virtual void fillText(std::string_view text, double x, double y, const Font& font, TextAlign align,
                        std::string_view color, std::optional<double> maxWidth) = 0;
  // The advance width of a text in layout units.
  virtual double measureText(std::string_view text, const Font& font) = 0;
  // The PNG file of the surface; empty when the encoder yields nothing.
  virtual std::vector<std::uint8_t> encodePng() = 0;

  // A group: calls that draw the same picture, relative to their origin (x, y), wherever
  // the layout places them (a rack's U grid, alike in every rack of one capacity); `key`
  // names that picture and `width` × `height` bounds it. True: the calls follow, then
  // endGroup(). False: the surface has placed the picture it kept under `key` at (x, y)
  // itself, and the caller skips the calls. A surface keeping nothing draws every call.
  virtual bool beginGroup(std::string_view key, double x, double y, double width, double height) {
    (void)key, (void)x, (void)y, (void)width, (void)height;
    return true;
  }
  virtual void endGroup() {}
};

// Creates a surface of the given pixel size that draws at `scale` pixels per layout unit;
// null when no surface can be obtained.
using SurfaceFactory =
    std::function<std::unique_ptr<DrawingSurface>(int pixelWidth, int pixelHeight, double scale)>;

}  // namespace velmora::exports
