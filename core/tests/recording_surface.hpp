// A drawing surface that records every call, with a deterministic text measurer: a
// character above U+00FF is one font size wide, any other 0.6 of it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "velmora/exports/drawing.hpp"
#include "velmora/text.hpp"

namespace velmora::testing {

struct DrawCall {
  enum Kind { fill, stroke, label } kind;
  double x = 0, y = 0, width = 0, height = 0;
  std::string color;
  double lineWidth = 0;
  std::string text;
  exports::Font font;
  exports::TextAlign align = exports::TextAlign::left;
  std::optional<double> maxWidth;
};

class RecordingSurface : public exports::DrawingSurface {
 public:
  RecordingSurface(int pixelWidth = 0, int pixelHeight = 0, double scale = 1)
      : pixelWidth(pixelWidth), pixelHeight(pixelHeight), scale(scale) {}

  static double widthOf(std::string_view s, double size) {
    double w = 0;
    for (char32_t cp : text::decode(s)) w += cp > 0xFF ? 1.0 : 0.6;
    return w * size;
  }

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    calls.push_back({.kind = DrawCall::fill, .x = x, .y = y, .width = w, .height = h, .color = std::string(color)});
  }
  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    calls.push_back({.kind = DrawCall::stroke, .x = x, .y = y, .width = w, .height = h,
                     .color = std::string(color), .lineWidth = lineWidth});
  }
  void fillText(std::string_view s, double x, double y, const exports::Font& font, exports::TextAlign align,
                std::string_view color, std::optional<double> maxWidth) override {
    calls.push_back({.kind = DrawCall::label, .x = x, .y = y, .color = std::string(color), .text = std::string(s),
                     .font = font, .align = align, .maxWidth = maxWidth});
  }
  double measureText(std::string_view s, const exports::Font& font) override { return widthOf(s, font.size); }
  std::vector<std::uint8_t> encodePng() override { return encoded; }
  // Groups are recorded apart from the calls, with the calls' positions around them; a
  // surface set to keep them asks for each key's calls once.
  bool beginGroup(std::string_view key, double x, double y, double w, double h) override {
    const bool kept = keepsGroups && std::any_of(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
    groups.push_back({std::string(key), x, y, w, h, calls.size(), calls.size(), !kept});
    return !kept;
  }
  void endGroup() override { groups.back().end = calls.size(); }

  // The text calls whose text is exactly `s`.
  std::vector<DrawCall> texts(std::string_view s) const {
    std::vector<DrawCall> out;
    for (const auto& c : calls)
      if (c.kind == DrawCall::label && c.text == s) out.push_back(c);
    return out;
  }

  struct Group {
    std::string key;
    double x, y, width, height;
    std::size_t begin, end;  // its calls: calls[begin, end)
    bool drawn;
  };

  int pixelWidth, pixelHeight;
  double scale;
  bool keepsGroups = false;
  std::vector<DrawCall> calls;
  std::vector<Group> groups;
  std::vector<std::uint8_t> encoded{0x89, 'P', 'N', 'G'};
};

}  // namespace velmora::testing
