// Cairo + Pango drawing surface.
#include "cairo_surface.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "velmora/exports/png_encoder.hpp"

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
    for (auto& [key, entry] : fonts_) pango_font_description_free(entry.desc);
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
    const FontEntry& entry = layoutText(text, font, logical);
    const double width = logical.width / double(PANGO_SCALE);
    const double squeeze = maxWidth && width > *maxWidth && width > 0 ? *maxWidth / width : 1.0;
    const double drawnWidth = width * squeeze;
    const double left = align == exports::TextAlign::center ? x - drawnWidth / 2 : x;
    // Middle baseline as the page's canvas draws it: the em box (the font size, split
    // between ascent and descent in the face's own proportion) is centred on y, not the
    // line box, whose line gap and taller ascent would move the text.
    const double baseline = y + (entry.emAscent - entry.emDescent) / 2;
    const double layoutBaseline = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_translate(cr_, left, baseline - layoutBaseline);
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

  // Draws from here on as if the raster began at pixel row `top` of a taller image.
  void moveToRow(int top, double scale) {
    cairo_identity_matrix(cr_);
    cairo_translate(cr_, 0, -top);
    cairo_scale(cr_, scale, scale);
  }

  cairo_surface_t* surface() const { return surface_; }

 private:
  struct FontEntry {
    PangoFontDescription* desc = nullptr;
    double emAscent = 0;  // the part of the em box above the baseline
    double emDescent = 0;
  };

  // Lays out one line as the canvas does: tab, line feed, form feed and carriage return
  // count as spaces, so a text holding a line break is drawn and measured on one line.
  const FontEntry& layoutText(std::string_view text, const exports::Font& font, PangoRectangle& logical) {
    const auto key = std::make_pair(font.size, font.bold);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      FontEntry entry;
      entry.desc = pango_font_description_new();
      pango_font_description_set_family(entry.desc, families_.c_str());
      pango_font_description_set_weight(entry.desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_font_description_set_absolute_size(entry.desc, font.size * PANGO_SCALE);
      PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout_), entry.desc, nullptr);
      const double ascent = metrics ? pango_font_metrics_get_ascent(metrics) : 0;
      const double descent = metrics ? pango_font_metrics_get_descent(metrics) : 0;
      if (metrics) pango_font_metrics_unref(metrics);
      const double share = ascent + descent > 0 ? ascent / (ascent + descent) : 0.8;
      entry.emAscent = font.size * share;
      entry.emDescent = font.size - entry.emAscent;
      it = fonts_.emplace(key, entry).first;
    }
    if (it->second.desc != current_) {
      pango_layout_set_font_description(layout_, it->second.desc);
      current_ = it->second.desc;
    }
    // A text is measured, then drawn: the second call finds it laid out already.
    if (it->second.desc == lastFont_ && text == lastText_) {
      logical = lastLogical_;
      return it->second;
    }
    line_.assign(text);
    for (char& c : line_)
      if (c == '\t' || c == '\n' || c == '\f' || c == '\r') c = ' ';
    pango_layout_set_text(layout_, line_.data(), static_cast<int>(line_.size()));
    pango_layout_get_extents(layout_, nullptr, &logical);
    lastFont_ = it->second.desc;
    lastText_.assign(text);
    lastLogical_ = logical;
    return it->second;
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoLayout* layout_;
  std::string families_ = pangoFamilies(exports::drawingFontFamilies);
  std::map<std::pair<double, bool>, FontEntry> fonts_;
  std::string line_;
  const PangoFontDescription* current_ = nullptr;
  const PangoFontDescription* lastFont_ = nullptr;
  std::string lastText_;
  PangoRectangle lastLogical_{};
};

// Records the drawing, then paints it a band of rows at a time on one small raster and
// hands each band's rows to the encoder, so the whole image is never held in memory.
// Every band is painted by the same Cairo calls as a whole raster would be, moved by a
// whole number of pixel rows, so the pixels are the same.
class BandedSurface final : public exports::DrawingSurface {
 public:
  BandedSurface(std::unique_ptr<CairoSurface> band, int width, int height, int bandRows, double scale)
      : band_(std::move(band)), width_(width), height_(height), bandRows_(bandRows), scale_(scale) {}

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    Op& op = add(Op::Kind::fill, x, y, y, y + h, color);
    op.w = w;
    op.h = h;
  }
  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    Op& op = add(Op::Kind::stroke, x, y, y - lineWidth, y + h + lineWidth, color);
    op.w = w;
    op.h = h;
    op.lineWidth = lineWidth;
  }
  void fillText(std::string_view text, double x, double y, const exports::Font& font, exports::TextAlign align,
                std::string_view color, std::optional<double> maxWidth) override {
    // Glyphs may reach beyond the em box (accents, tall scripts): a generous reach.
    Op& op = add(Op::Kind::text, x, y, y - 2 * font.size, y + 2 * font.size, color);
    op.text.assign(text);
    op.font = font;
    op.align = align;
    op.maxWidth = maxWidth;
  }
  double measureText(std::string_view text, const exports::Font& font) override {
    return band_->measureText(text, font);
  }

  std::vector<std::uint8_t> encodePng() override {
    try {
      return encode();
    } catch (const std::exception&) {
      return {};
    }
  }

 private:
  struct Op {
    enum class Kind { fill, stroke, text } kind = Kind::fill;
    double x = 0, y = 0, w = 0, h = 0, lineWidth = 1;
    double top = 0, bottom = 0;  // the rows it may touch, layout units
    std::string color;
    std::string text;
    exports::Font font;
    exports::TextAlign align = exports::TextAlign::left;
    std::optional<double> maxWidth;
  };

  Op& add(Op::Kind kind, double x, double y, double top, double bottom, std::string_view color) {
    Op& op = ops_.emplace_back();
    op.kind = kind;
    op.x = x;
    op.y = y;
    op.top = top;
    op.bottom = bottom;
    op.color.assign(color);
    return op;
  }

  std::vector<std::uint8_t> encode() {
    cairo_surface_t* raster = band_->surface();
    exports::PngRowWriter writer(width_, height_, exports::PixelFormat::xrgb32, false);
    // A first fill over the whole image paints every pixel of every band; otherwise a
    // band starts cleared, as a new raster does.
    const bool covered = !ops_.empty() && ops_.front().kind == Op::Kind::fill && ops_.front().x <= 0 && ops_.front().y <= 0 &&
                         ops_.front().w * scale_ >= width_ && ops_.front().h * scale_ >= height_;
    for (int top = 0; top < height_; top += bandRows_) {
      const int rows = std::min(bandRows_, height_ - top);
      cairo_surface_flush(raster);
      unsigned char* data = cairo_image_surface_get_data(raster);
      const int stride = cairo_image_surface_get_stride(raster);
      if (!covered) std::memset(data, 0, static_cast<std::size_t>(stride) * bandRows_);
      cairo_surface_mark_dirty(raster);
      band_->moveToRow(top, scale_);
      const double from = top / scale_ - 1, to = (top + rows) / scale_ + 1;
      for (const Op& op : ops_) {
        if (op.bottom < from || op.top > to) continue;
        switch (op.kind) {
          case Op::Kind::fill: band_->fillRect(op.x, op.y, op.w, op.h, op.color); break;
          case Op::Kind::stroke: band_->strokeRect(op.x, op.y, op.w, op.h, op.color, op.lineWidth); break;
          case Op::Kind::text: band_->fillText(op.text, op.x, op.y, op.font, op.align, op.color, op.maxWidth); break;
        }
      }
      if (!band_->ok()) return {};
      cairo_surface_flush(raster);
      writer.addRows(cairo_image_surface_get_data(raster), static_cast<std::size_t>(stride), rows);
    }
    return writer.finish();
  }

  std::unique_ptr<CairoSurface> band_;
  int width_;
  int height_;
  int bandRows_;
  double scale_;
  std::vector<Op> ops_;
};

// Rows painted at a time: small enough to stay in the processor's caches, large enough
// that few operations straddle two bands.
constexpr int kBandRows = 256;

std::unique_ptr<CairoSurface> createRaster(int pixelWidth, int pixelHeight, double scale) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto result = std::make_unique<CairoSurface>(surface, scale);
  if (!result->ok()) return nullptr;
  return result;
}

}  // namespace

std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
  auto band = createRaster(pixelWidth, std::min(pixelHeight, kBandRows), scale);
  if (!band) return nullptr;
  return std::make_unique<BandedSurface>(std::move(band), pixelWidth, pixelHeight, std::min(pixelHeight, kBandRows), scale);
}

std::unique_ptr<exports::DrawingSurface> createCairoReferenceSurface(int pixelWidth, int pixelHeight, double scale) {
  return createRaster(pixelWidth, pixelHeight, scale);
}

std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr) {
  return std::make_unique<CairoSurface>(cr);
}

exports::TextMeasurer cairoTextMeasurer() {
  std::shared_ptr<exports::DrawingSurface> surface = createRaster(1, 1, 1);
  if (!surface) return nullptr;
  return [surface](std::string_view text, const exports::Font& font) { return surface->measureText(text, font); };
}

}  // namespace velmora::cli
