// The Word document, the PNG image and the rack preview fragment for the pages.
//
// The settings record arrives as its JSON text and the diagram data packed into one text
// by the facade (see unpackDiagram). Results come back as
// {ok: true, value} or {ok: false, issues} / {ok: false, error}; the facade throws.
//
// The PNG is drawn by the core on a surface object of the page: the core calls its
// open, fillRect, strokeRect, fillText and measureText methods; the page encodes the
// canvas itself afterwards (its encoders are asynchronous).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/preview.hpp"
#include "velmora/settings.hpp"

using emscripten::val;

namespace {

val okResult(val value) {
  val result = val::object();
  result.set("ok", true);
  result.set("value", value);
  return result;
}

val issuesResult(const std::vector<std::string>& issues) {
  val list = val::array();
  for (const auto& issue : issues) list.call<void>("push", val(issue));
  val result = val::object();
  result.set("ok", false);
  result.set("issues", list);
  return result;
}

val errorResult(const std::string& message) {
  val result = val::object();
  result.set("ok", false);
  result.set("error", message);
  return result;
}

// A DiagramData packed by the facade into one text: its fields separated by NUL (device
// texts come from cells, which cannot hold NUL). Layout: the device count, then nine
// fields per device (type, name, rack, start, end, description, model, serial,
// sourceRow); the rack count, then per rack its name, its device count and its devices'
// nine fields each; the type count and the types. One text crosses the
// boundary far faster than property reads or JSON parsing in WebAssembly.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}
  std::string_view next() {
    if (pos_ > text_.size()) throw std::invalid_argument("diagram data is cut short");
    const std::size_t end = std::min(text_.find('\0', pos_), text_.size());
    std::string_view field = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return field;
  }
  std::size_t count() {
    const std::string_view field = next();
    std::size_t value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A count can never exceed the fields left in the text.
    if (ec != std::errc() || ptr != field.data() + field.size() || value > text_.size() - std::min(pos_, text_.size()))
      throw std::invalid_argument("diagram data is malformed");
    return value;
  }
  int number() {
    const std::string_view field = next();
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void unpackDevices(Fields& fields, std::vector<velmora::Device>& devices) {
  devices.resize(fields.count());
  for (velmora::Device& d : devices) {
    d.type = fields.next();
    d.name = fields.next();
    d.rack = fields.next();
    d.start = fields.number();
    d.end = fields.number();
    d.description = fields.next();
    d.model = fields.next();
    d.serial = fields.next();
    d.sourceRow = fields.number();
  }
}

velmora::DiagramData unpackDiagram(const std::string& packed) {
  Fields fields(packed);
  velmora::DiagramData data;
  unpackDevices(fields, data.devices);
  data.racks.resize(fields.count());
  for (velmora::Rack& rack : data.racks) {
    rack.name = fields.next();
    unpackDevices(fields, rack.devices);
  }
  data.types.resize(fields.count());
  for (std::string& type : data.types) type = fields.next();
  return data;
}

velmora::Settings settingsFromText(const std::string& text) {
  return velmora::settingsFromJson(velmora::Json::parse(text));
}

// Drives a page's surface object.
class PageSurface final : public velmora::exports::DrawingSurface {
 public:
  explicit PageSurface(val surface) : surface_(std::move(surface)) {}

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    surface_.call<void>("fillRect", x, y, w, h, colorValue(color));
  }
  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    surface_.call<void>("strokeRect", x, y, w, h, colorValue(color), lineWidth);
  }
  void fillText(std::string_view text, double x, double y, const velmora::exports::Font& font,
                velmora::exports::TextAlign align, std::string_view color, std::optional<double> maxWidth) override {
    surface_.call<void>("fillText", val(std::string(text)), x, y, fontValue(font),
                        val(align == velmora::exports::TextAlign::center ? "center" : "left"), colorValue(color),
                        maxWidth ? val(*maxWidth) : val::undefined());
  }
  double measureText(std::string_view text, const velmora::exports::Font& font) override {
    return surface_.call<double>("measureText", val(std::string(text)), fontValue(font));
  }
  // The page encodes its canvas itself, asynchronously, after drawing.
  std::vector<std::uint8_t> encodePng() override { return {}; }

 private:
  // The last font and colour are kept as JavaScript strings, so repeated values cross once.
  const val& fontValue(const velmora::exports::Font& font) {
    if (!(font == font_) || fontText_.isUndefined()) {
      font_ = font;
      fontText_ = val(velmora::exports::cssFont(font));
    }
    return fontText_;
  }
  const val& colorValue(std::string_view color) {
    if (color != color_ || colorText_.isUndefined()) {
      color_ = color;
      colorText_ = val(color_);
    }
    return colorText_;
  }

  val surface_;
  velmora::exports::Font font_;
  val fontText_ = val::undefined();
  std::string color_;
  val colorText_ = val::undefined();
};

val drawPngDiagram(const std::string& packedData, const std::string& settingsJson, val surface) {
  try {
    const velmora::DiagramData data = unpackDiagram(packedData);
    const velmora::Settings settings = settingsFromText(settingsJson);
    const velmora::exports::PngLayout layout = velmora::exports::planPngDiagram(data, settings);
    const bool opened = surface.call<bool>("open", layout.pixelWidth(), layout.pixelHeight(), velmora::exports::pngScale);
    if (!opened) return errorResult(velmora::exports::pngNoSurfaceMessage(settings.languageCode()));
    PageSurface page(surface);
    velmora::exports::drawPngDiagram(page, layout, data, settings);
    val value = val::object();
    value.set("width", layout.width);
    value.set("height", layout.height);
    value.set("pixelWidth", layout.pixelWidth());
    value.set("pixelHeight", layout.pixelHeight());
    value.set("encodeFailedMessage", velmora::exports::pngEncodeFailedMessage(settings.languageCode()));
    return okResult(value);
  } catch (const velmora::InputError& e) {
    return issuesResult(e.issues());
  } catch (const std::exception& e) {
    return errorResult(e.what());
  }
}

val buildPreviewMarkup(const std::string& packedData, const std::string& settingsJson) {
  try {
    return okResult(val(velmora::buildPreviewMarkup(unpackDiagram(packedData), settingsFromText(settingsJson))));
  } catch (const velmora::InputError& e) {
    return issuesResult(e.issues());
  } catch (const std::exception& e) {
    return errorResult(e.what());
  }
}

std::string escapeHtml(const std::string& text) { return velmora::escapeHtml(text); }

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_exports_doc) {
  emscripten::function("drawPngDiagram", &drawPngDiagram);
  emscripten::function("buildPreviewMarkup", &buildPreviewMarkup);
  emscripten::function("escapeHtml", &escapeHtml);
}
