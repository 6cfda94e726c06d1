// Cairo + Pango drawing surface.
#include "cairo_surface.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <string>
#include <utility>

namespace velmora::cli {

namespace {

void setColor(cairo_t* cr, std::string_view color) {
  unsigned value = 0;
  if (color.size() == 7 && color[0] == '#') value = static_cast<unsigned>(std::stoul(std::string(color.substr(1)), nullptr, 16));
  cairo_set_source_rgb(cr, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

// "\"Microsoft YaHei\", \"PingFang SC\", sans-serif" → "Microsoft YaHei,PingFang SC,sans-serif".
std::string pangoFamilies(std::string_view css) {
  std::string out;
  bool skipSpace = true;
  for (char c : css) {
    if (c == '"') continue;
    if (c == ',') {
      out += ',';
      skipSpace = true;
      continue;
    }
    if (skipSpace && c == ' ') continue;
    skipSpace = false;
    out += c;
  }
  return out;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

class CairoSurface final : public exports::DrawingSurface {
 public:
  CairoSurface(cairo_surface_t* surface, double scale) : surface_(surface), cr_(cairo_create(surface)) {
    cairo_scale(cr_, scale, scale);
    setUpLayout();
  }
  // Draws on a context owned by someone else (a page of a PDF), in its current transformation.
  explicit CairoSurface(cairo_t* cr) : surface_(nullptr), cr_(cairo_reference(cr)) { setUpLayout(); }
  void setUpLayout() {
    layout_ = pango_cairo_create_layout(cr_);
    // Glyph positions and widths at layout precision, not snapped to device pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout_);
  }
  ~CairoSurface() override {
    for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
    g_object_unref(layout_);
    cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  CairoSurface(const CairoSurface&) = delete;
  CairoSurface& operator=(const CairoSurface&) = delete;

  bool ok() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    setColor(cr_, color);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_stroke(cr_);
  }

  void fillText(std::string_view text, double x, double y, const exports::Font& font, exports::TextAlign align,
                std::string_view color, std::optional<double> maxWidth) override {
    PangoRectangle logical;
    layoutText(text, font, logical);
    const double width = logical.width / double(PANGO_SCALE);
    const double height = logical.height / double(PANGO_SCALE);
    const double squeeze = maxWidth && width > *maxWidth && width > 0 ? *maxWidth / width : 1.0;
    const double drawnWidth = width * squeeze;
    const double left = align == exports::TextAlign::center ? x - drawnWidth / 2 : x;
    cairo_save(cr_);
    setColor(cr_, color);
    // Middle baseline: the line box is centred on y.
    cairo_translate(cr_, left, y - height / 2);
    cairo_scale(cr_, squeeze, 1);
    cairo_move_to(cr_, -logical.x / double(PANGO_SCALE), 0);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
  }

  double measureText(std::string_view text, const exports::Font& font) override {
    PangoRectangle logical;
    layoutText(text, font, logical);
    return logical.width / double(PANGO_SCALE);
  }

  std::vector<std::uint8_t> encodePng() override {
    std::vector<std::uint8_t> out;
    if (!surface_) return out;
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png_stream(surface_, appendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    return out;
  }

 private:
  void layoutText(std::string_view text, const exports::Font& font, PangoRectangle& logical) {
    const auto key = std::make_pair(font.size, font.bold);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      PangoFontDescription* desc = pango_font_description_new();
      pango_font_description_set_family(desc, families_.c_str());
      pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
      it = fonts_.emplace(key, desc).first;
    }
    if (it->second != current_) {
      pango_layout_set_font_description(layout_, it->second);
      current_ = it->second;
    }
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    pango_layout_get_extents(layout_, nullptr, &logical);
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoLayout* layout_;
  std::string families_ = pangoFamilies(exports::drawingFontFamilies);
  std::map<std::pair<double, bool>, PangoFontDescription*> fonts_;
  const PangoFontDescription* current_ = nullptr;
};

}  // namespace

std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto result = std::make_unique<CairoSurface>(surface, scale);
  if (!result->ok()) return nullptr;
  return result;
}

std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr) {
  return std::make_unique<CairoSurface>(cr);
}

exports::TextMeasurer cairoTextMeasurer() {
  std::shared_ptr<exports::DrawingSurface> surface = createCairoSurface(1, 1, 1);
  if (!surface) return nullptr;
  return [surface](std::string_view text, const exports::Font& font) { return surface->measureText(text, font); };
}

}  // namespace velmora::cli
