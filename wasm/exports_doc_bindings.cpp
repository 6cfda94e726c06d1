// The Word document, the PNG image and the rack preview fragment for the pages.
//
// Records arrive as JSON texts (the facade stringifies them once), which the core reads
// far faster than property by property through embind. Results come back as
// {ok: true, value} or {ok: false, issues} / {ok: false, error}; the facade throws.
//
// The PNG is drawn by the core on a surface object of the page: the core calls its
// open, fillRect, strokeRect, fillText and measureText methods; the page encodes the
// canvas itself afterwards (its encoders are asynchronous).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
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

std::string textField(const velmora::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

int numberField(const velmora::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<int>() : 0;
}

velmora::Device deviceFromJson(const velmora::Json& d) {
  return velmora::Device{.type = textField(d, "type"), .name = textField(d, "name"), .rack = textField(d, "rack"),
                         .start = numberField(d, "start"), .end = numberField(d, "end"),
                         .description = textField(d, "description"), .model = textField(d, "model"),
                         .serial = textField(d, "serial"), .sourceRow = numberField(d, "sourceRow")};
}

// A DiagramData as the pages hold it: devices, racks (each with its devices) and types.
velmora::DiagramData diagramFromJson(const std::string& text) {
  const velmora::Json json = velmora::Json::parse(text);
  velmora::DiagramData data;
  if (!json.is_object()) return data;
  if (auto it = json.find("devices"); it != json.end() && it->is_array())
    for (const auto& d : *it) data.devices.push_back(deviceFromJson(d));
  if (auto it = json.find("racks"); it != json.end() && it->is_array()) {
    for (const auto& r : *it) {
      velmora::Rack rack{.name = textField(r, "name"), .devices = {}};
      if (auto ds = r.find("devices"); ds != r.end() && ds->is_array())
        for (const auto& d : *ds) rack.devices.push_back(deviceFromJson(d));
      data.racks.push_back(std::move(rack));
    }
  }
  if (auto it = json.find("types"); it != json.end() && it->is_array())
    for (const auto& t : *it)
      if (t.is_string()) data.types.push_back(t.get<std::string>());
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

val drawPngDiagram(const std::string& dataJson, const std::string& settingsJson, val surface) {
  try {
    const velmora::DiagramData data = diagramFromJson(dataJson);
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

val buildPreviewMarkup(const std::string& dataJson, const std::string& settingsJson) {
  try {
    return okResult(val(velmora::buildPreviewMarkup(diagramFromJson(dataJson), settingsFromText(settingsJson))));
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
