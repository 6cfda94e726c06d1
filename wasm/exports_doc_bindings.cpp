// The Word document, the PNG image and the rack preview fragment for the pages.
//
// The settings record arrives as its JSON text and the diagram data as a handle of a held
// list or as JSON text (see diagram_crossing.hpp). Results come back in the envelope of
// envelope.hpp; the facade throws.
//
// The PNG is drawn by the core on a surface object of the page: the core calls its
// open, measureText and draw methods (see PageSurface); the page encodes the canvas
// itself afterwards (its encoders are asynchronous).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "diagram_crossing.hpp"
#include "envelope.hpp"
#include "velmora/diagram.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/word.hpp"
#include "velmora/preview.hpp"
#include "velmora/settings.hpp"

using emscripten::val;

namespace {

velmora::Settings settingsFromText(const std::string& text) {
  return velmora::settingsFromJson(velmora::parseRecordText(text, /*allowExceptions=*/true));
}

// Drives a page's surface object. Drawing calls are queued as a command list and handed
// over in batches, one crossing per batch instead of one per rectangle or text:
//   surface.draw(ops: Float64Array, texts: Uint8Array, ends: Uint32Array) replays, in order,
//     1 fillRect    x y width height color
//     2 strokeRect  x y width height color lineWidth
//     3 fillText    text x y font align(0 left, 1 centre) color maxWidth(NaN: none)
//   where text, color and font are indexes of strings: string i is the UTF-8 of `texts`
//   from ends[i - 1] (0 for the first) to ends[i]. Lengths instead of separators, so a
//   drawn text may hold any character.
// Measurements cross one by one (the layout needs each answer) and are remembered.
class PageSurface final : public velmora::exports::DrawingSurface {
 public:
  explicit PageSurface(val surface) : surface_(std::move(surface)) {}

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    push({1, x, y, w, h, intern(color)});
  }
  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    push({2, x, y, w, h, intern(color), lineWidth});
  }
  void fillText(std::string_view text, double x, double y, const velmora::exports::Font& font,
                velmora::exports::TextAlign align, std::string_view color, std::optional<double> maxWidth) override {
    const double textIndex = addString(text);
    push({3, textIndex, x, y, intern(fontText(font)), align == velmora::exports::TextAlign::center ? 1.0 : 0.0,
          intern(color), maxWidth ? *maxWidth : std::numeric_limits<double>::quiet_NaN()});
  }
  double measureText(std::string_view text, const velmora::exports::Font& font) override {
    std::string key = fontText(font);
    key += '\0';
    key += text;
    auto it = measured_.find(key);
    if (it != measured_.end()) return it->second;
    const double width = surface_.call<double>("measureText", val(std::string(text)), val(fontText(font)));
    measured_.emplace(std::move(key), width);
    return width;
  }
  // The page encodes its canvas itself, asynchronously, after drawing.
  std::vector<std::uint8_t> encodePng() override { return {}; }

  // Hands the queued commands to the page.
  void flush() {
    if (ops_.empty()) return;
    // Copies out of the module's memory (views die when it grows).
    val ops = val::global("Float64Array").new_(emscripten::typed_memory_view(ops_.size(), ops_.data()));
    val texts = val::global("Uint8Array").new_(emscripten::typed_memory_view(joined_.size(),
                                                                           reinterpret_cast<const std::uint8_t*>(joined_.data())));
    val ends = val::global("Uint32Array").new_(emscripten::typed_memory_view(ends_.size(), ends_.data()));
    surface_.call<void>("draw", ops, texts, ends);
    ops_.clear();
    joined_.clear();
    ends_.clear();
    interned_.clear();
  }

 private:
  static constexpr std::size_t batchSize = 1 << 16;

  void push(std::initializer_list<double> op) {
    ops_.insert(ops_.end(), op);
    if (ops_.size() >= batchSize) flush();
  }
  // Strings travel as one UTF-8 text and the end of each.
  double addString(std::string_view text) {
    joined_ += text;
    ends_.push_back(static_cast<std::uint32_t>(joined_.size()));
    return static_cast<double>(ends_.size() - 1);
  }
  double intern(std::string_view text) {
    auto it = interned_.find(std::string(text));
    if (it != interned_.end()) return it->second;
    const double index = addString(text);
    interned_.emplace(std::string(text), index);
    return index;
  }
  const std::string& fontText(const velmora::exports::Font& font) {
    if (!(font == font_) || fontText_.empty()) {
      font_ = font;
      fontText_ = velmora::exports::cssFont(font);
    }
    return fontText_;
  }

  val surface_;
  std::vector<double> ops_;
  std::string joined_;
  std::vector<std::uint32_t> ends_;
  std::unordered_map<std::string, double> interned_;
  std::unordered_map<std::string, double> measured_;
  velmora::exports::Font font_;
  std::string fontText_;
};

val drawPngDiagram(const val& diagram, const std::string& settingsJson, val surface) {
  return velmora::wasm::envelope([&] {
    const auto held = velmora::wasm::diagramArgument(diagram);
    const velmora::DiagramData& data = *held;
    const velmora::Settings settings = settingsFromText(settingsJson);
    const velmora::exports::PngLayout layout = velmora::exports::planPngDiagram(data, settings);
    const bool opened = surface.call<bool>("open", layout.pixelWidth(), layout.pixelHeight(), velmora::exports::pngScale);
    if (!opened) throw std::runtime_error(velmora::exports::pngNoSurfaceMessage(settings.languageCode()));
    PageSurface page(surface);
    velmora::exports::drawPngDiagram(page, layout, data, settings);
    page.flush();
    val value = val::object();
    value.set("width", layout.width);
    value.set("height", layout.height);
    value.set("pixelWidth", layout.pixelWidth());
    value.set("pixelHeight", layout.pixelHeight());
    value.set("encodeFailedMessage", velmora::exports::pngEncodeFailedMessage(settings.languageCode()));
    return value;
  });
}

val buildPreviewMarkup(const val& diagram, const std::string& settingsJson) {
  return velmora::wasm::envelope([&] {
    return velmora::buildPreviewMarkup(*velmora::wasm::diagramArgument(diagram), settingsFromText(settingsJson));
  });
}

val generateWordDocument(const val& diagram, const std::string& settingsJson) {
  return velmora::wasm::envelope([&] {
    return velmora::wasm::toUint8Array(
        velmora::exports::generateWordDocument(*velmora::wasm::diagramArgument(diagram), settingsFromText(settingsJson)));
  });
}

std::string escapeHtml(const std::string& text) { return velmora::escapeHtml(text); }

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_exports_doc) {
  emscripten::function("drawPngDiagram", &drawPngDiagram);
  emscripten::function("buildPreviewMarkup", &buildPreviewMarkup);
  emscripten::function("generateWordDocument", &generateWordDocument);
  emscripten::function("escapeHtml", &escapeHtml);
}
