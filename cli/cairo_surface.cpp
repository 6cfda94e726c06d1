// Cairo + Pango drawing surface.
#include "cairo_surface.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <deque>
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

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  // Overlapping with area: boxes that only touch do not.
  bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  Box united(const Box& o) const {
    const double left = std::min(x, o.x), top = std::min(y, o.y);
    return {left, top, std::max(x + w, o.x + o.w) - left, std::max(y + h, o.y + o.h) - top};
  }
};

// Glyphs of one font, placed, with the text they show and its clusters (for the
// PDF's text extraction). Holds a reference to its font.
struct GlyphRun {
  PangoFont* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;

  GlyphRun() = default;
  GlyphRun(GlyphRun&& o) noexcept
      : font(std::exchange(o.font, nullptr)), glyphs(std::move(o.glyphs)), utf8(std::move(o.utf8)),
        clusters(std::move(o.clusters)) {}
  GlyphRun(const GlyphRun&) = delete;
  GlyphRun& operator=(const GlyphRun&) = delete;
  ~GlyphRun() {
    if (font) g_object_unref(font);
  }
};

struct PlacedText {
  std::vector<GlyphRun> runs;
};

class CairoSurface final : public exports::DrawingSurface {
 public:
  CairoSurface(cairo_surface_t* surface, double scale) : surface_(surface), cr_(cairo_create(surface)) {
    cairo_scale(cr_, scale, scale);
    setUpLayout();
  }
  // Draws on a context owned by someone else (a page of a PDF), in its current
  // transformation; groups are recorded once into `groups` and placed from there.
  CairoSurface(cairo_t* cr, std::shared_ptr<CairoGroups> groups)
      : surface_(nullptr), cr_(cairo_reference(cr)), groups_(std::move(groups)) {
    setUpLayout();
  }
  void setUpLayout() {
    layout_ = pango_cairo_create_layout(cr_);
    // Glyph positions and widths at layout precision, not snapped to device pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
    // The drawing's font stack is a Simplified Chinese one (as in the SVG); without a
    // language Pango follows the process locale, and fontconfig then takes the Japanese
    // face of a CJK collection, whose forms differ for many Han characters.
    pango_context_set_language(pango_layout_get_context(layout_), pango_language_from_string("zh-cn"));
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout_);
  }
  ~CairoSurface() override {
    if (group_) endGroup();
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
    const TextPlacement at = placeText(text, x, y, font, align, maxWidth);
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_translate(cr_, at.left, at.top);
    cairo_scale(cr_, at.squeeze, 1);
    cairo_move_to(cr_, -at.logical.x / double(PANGO_SCALE), 0);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
  }

  // A text's glyphs where fillText would draw them, with the bounds of their ink (a unit
  // wider on every side), to be shown together with other texts of the same colour.
  // False when the text must be drawn alone (compressed to its width, right to left, or
  // holding glyphs only Pango's renderer draws): `bounds` is still set.
  bool textGlyphs(std::string_view text, double x, double y, const exports::Font& font, exports::TextAlign align,
                  std::optional<double> maxWidth, PlacedText& out, Box& bounds) {
    const TextPlacement at = placeText(text, x, y, font, align, maxWidth);
    PangoRectangle ink;
    pango_layout_get_extents(layout_, &ink, nullptr);
    const double inkLeft = at.left + (ink.x - at.logical.x) / double(PANGO_SCALE) * at.squeeze;
    bounds = {inkLeft - 1, at.top + ink.y / double(PANGO_SCALE) - 1, ink.width / double(PANGO_SCALE) * at.squeeze + 2,
              ink.height / double(PANGO_SCALE) + 2};
    if (at.squeeze != 1.0) return false;
    const double baseline = at.top + pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, 0);
    double runX = at.left - at.logical.x / double(PANGO_SCALE);
    for (GSList* item = line ? line->runs : nullptr; item; item = item->next) {
      const auto* run = static_cast<PangoGlyphItem*>(item->data);
      const PangoGlyphString* glyphs = run->glyphs;
      // Clusters from the run's first byte on, in text order, as Cairo takes them.
      if (run->item->analysis.level % 2 != 0 || glyphs->num_glyphs == 0 || glyphs->log_clusters[0] != 0) return false;
      GlyphRun& out_run = out.runs.emplace_back();
      out_run.font = PANGO_FONT(g_object_ref(run->item->analysis.font));
      out_run.utf8.assign(line_.data() + run->item->offset, static_cast<std::size_t>(run->item->length));
      double advance = runX;
      for (int g = 0; g < glyphs->num_glyphs; ++g) {
        const PangoGlyphInfo& info = glyphs->glyphs[g];
        if (info.glyph == PANGO_GLYPH_EMPTY || (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) return false;
        out_run.glyphs.push_back({info.glyph, advance + info.geometry.x_offset / double(PANGO_SCALE),
                                  baseline + info.geometry.y_offset / double(PANGO_SCALE)});
        advance += info.geometry.width / double(PANGO_SCALE);
        // A cluster: the glyphs sharing one start in the text, and the bytes up to the next.
        if (g + 1 < glyphs->num_glyphs && glyphs->log_clusters[g + 1] == glyphs->log_clusters[g]) continue;
        const int start = glyphs->log_clusters[g];
        const int end = g + 1 < glyphs->num_glyphs ? glyphs->log_clusters[g + 1] : run->item->length;
        if (end <= start) return false;
        int count = 1;
        while (g - count >= 0 && glyphs->log_clusters[g - count] == start) ++count;
        out_run.clusters.push_back({end - start, count});
      }
      runX = advance;
    }
    return true;
  }

  // Texts of one colour, each font's glyphs in one call.
  void showTexts(std::span<const PlacedText> texts, std::string_view color) {
    std::vector<GlyphRun> byFont;  // in the order the fonts are met, so the output is the same every time
    for (const PlacedText& text : texts)
      for (const GlyphRun& run : text.runs) {
        auto it = std::find_if(byFont.begin(), byFont.end(), [&](const GlyphRun& r) { return r.font == run.font; });
        GlyphRun& all = it != byFont.end() ? *it : byFont.emplace_back();
        all.font = run.font;
        all.utf8 += run.utf8;
        all.glyphs.insert(all.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
        all.clusters.insert(all.clusters.end(), run.clusters.begin(), run.clusters.end());
      }
    setColor(cr_, color);
    for (GlyphRun& run : byFont) {
      cairo_set_scaled_font(cr_, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font)));
      run.font = nullptr;  // borrowed from the texts' runs
      cairo_show_text_glyphs(cr_, run.utf8.data(), static_cast<int>(run.utf8.size()), run.glyphs.data(),
                             static_cast<int>(run.glyphs.size()), run.clusters.data(),
                             static_cast<int>(run.clusters.size()), cairo_text_cluster_flags_t(0));
    }
  }

  // Rectangles of one colour in one path: one fill, or one stroke of the line width.
  void fillRects(std::span<const Box> boxes, std::string_view color) {
    setColor(cr_, color);
    for (const Box& b : boxes) cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo_fill(cr_);
  }
  void strokeRects(std::span<const Box> boxes, std::string_view color, double lineWidth) {
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    for (const Box& b : boxes) cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
    cairo_stroke(cr_);
  }

  double measureText(std::string_view text, const exports::Font& font) override {
    PangoRectangle logical;
    layoutText(text, font, logical);
    return logical.width / double(PANGO_SCALE);
  }

  // A group is recorded on a recording surface, in its own units from its origin, and
  // painted from there: Cairo's PDF surface writes one form for it, which every page
  // placing it again refers to.
  bool beginGroup(std::string_view key, double x, double y, double width, double height) override {
    if (!groups_ || group_) return true;
    if (auto it = groups_->pictures.find(key); it != groups_->pictures.end()) {
      place(it->second, x, y);
      return false;
    }
    // A unit beyond the group's bounds on every side: the form's clip then never falls
    // on an edge the group draws, where a renderer's smoothing would see it.
    const cairo_rectangle_t extents{-1, -1, width + 2, height + 2};
    group_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    groupKey_.assign(key);
    groupX_ = x;
    groupY_ = y;
    pageCr_ = cr_;
    cr_ = cairo_create(group_);
    cairo_translate(cr_, -x, -y);
    return true;
  }

  void endGroup() override {
    if (!group_) return;
    const cairo_status_t status = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = pageCr_;
    if (status == CAIRO_STATUS_SUCCESS) {
      place(group_, groupX_, groupY_);
      groups_->pictures.emplace(std::move(groupKey_), group_);
    } else {
      groups_->status = status;  // the document fails with it
      cairo_surface_destroy(group_);
    }
    group_ = nullptr;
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
  // Where a text laid out in layout_ is drawn: its layout's top-left corner at (left,
  // top), compressed horizontally by `squeeze`.
  struct TextPlacement {
    double left = 0, top = 0, squeeze = 1;
    PangoRectangle logical{};
  };
  TextPlacement placeText(std::string_view text, double x, double y, const exports::Font& font, exports::TextAlign align,
                          std::optional<double> maxWidth) {
    TextPlacement at;
    const FontEntry& entry = layoutText(text, font, at.logical);
    const double width = at.logical.width / double(PANGO_SCALE);
    at.squeeze = maxWidth && width > *maxWidth && width > 0 ? *maxWidth / width : 1.0;
    const double drawnWidth = width * at.squeeze;
    at.left = align == exports::TextAlign::center ? x - drawnWidth / 2 : x;
    // Middle baseline as the page's canvas draws it: the em box (the font size, split
    // between ascent and descent in the face's own proportion) is centred on y, not the
    // line box, whose line gap and taller ascent would move the text.
    const double baseline = y + (entry.emAscent - entry.emDescent) / 2;
    at.top = baseline - pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    return at;
  }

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

  void place(cairo_surface_t* picture, double x, double y) {
    cairo_save(cr_);
    cairo_set_source_surface(cr_, picture, x, y);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::shared_ptr<CairoGroups> groups_;
  cairo_surface_t* group_ = nullptr;  // the group being recorded
  std::string groupKey_;
  double groupX_ = 0, groupY_ = 0;
  cairo_t* pageCr_ = nullptr;  // the page's context while a group is recorded
  PangoLayout* layout_;
  std::string families_ = pangoFamilies(exports::drawingFontFamilies);
  std::map<std::pair<double, bool>, FontEntry> fonts_;
  std::string line_;
  const PangoFontDescription* current_ = nullptr;
  const PangoFontDescription* lastFont_ = nullptr;
  std::string lastText_;
  PangoRectangle lastLogical_{};
};

// Draws a page on CairoSurface in fewer Cairo operations, for a document surface whose
// cost is per operation (Cairo's PDF surface records, analyses and writes each one):
// rectangles of one colour go in one path with one fill, outlines of one colour and
// width in one path with one stroke, texts of one colour in one glyph call per font. A
// call joins the last batch of its kind, colour and width unless a later batch overlaps
// it, so it never moves across anything it covers or is covered by: the picture is the
// one the calls draw in their order. Batches are drawn when a group begins or ends and
// when the surface is destroyed (the end of the page).
class BatchedSurface final : public exports::DrawingSurface {
 public:
  explicit BatchedSurface(std::unique_ptr<CairoSurface> page) : page_(std::move(page)) {}
  ~BatchedSurface() override { flush(); }
  BatchedSurface(const BatchedSurface&) = delete;
  BatchedSurface& operator=(const BatchedSurface&) = delete;

  void fillRect(double x, double y, double w, double h, std::string_view color) override {
    const Box box{x, y, w, h};
    batchFor(Kind::fill, color, 0, box).boxes.push_back(box);
  }
  void strokeRect(double x, double y, double w, double h, std::string_view color, double lineWidth) override {
    const Box reach{x - lineWidth / 2, y - lineWidth / 2, w + lineWidth, h + lineWidth};
    batchFor(Kind::stroke, color, lineWidth, reach).boxes.push_back({x, y, w, h});
  }
  void fillText(std::string_view text, double x, double y, const exports::Font& font, exports::TextAlign align,
                std::string_view color, std::optional<double> maxWidth) override {
    PlacedText placed;
    Box reach;
    if (page_->textGlyphs(text, x, y, font, align, maxWidth, placed, reach)) {
      batchFor(Kind::text, color, 0, reach).texts.push_back(std::move(placed));
    } else {
      batchFor(Kind::text, color, 0, reach).alone.push_back({std::string(text), x, y, font, align, maxWidth});
    }
  }
  double measureText(std::string_view text, const exports::Font& font) override {
    return page_->measureText(text, font);
  }
  std::vector<std::uint8_t> encodePng() override { return {}; }

  bool beginGroup(std::string_view key, double x, double y, double width, double height) override {
    flush();
    return page_->beginGroup(key, x, y, width, height);
  }
  void endGroup() override {
    flush();
    page_->endGroup();
  }

 private:
  enum class Kind { fill, stroke, text };
  struct LoneText {  // drawn on its own by CairoSurface::fillText
    std::string text;
    double x, y;
    exports::Font font;
    exports::TextAlign align;
    std::optional<double> maxWidth;
  };
  struct Batch {
    Kind kind;
    std::string color;
    double lineWidth;
    Box bounds;
    std::vector<Box> reaches;  // what each call may paint
    std::vector<Box> boxes;
    std::vector<PlacedText> texts;
    std::vector<LoneText> alone;
  };

  Batch& batchFor(Kind kind, std::string_view color, double lineWidth, const Box& reach) {
    for (auto it = batches_.rbegin(); it != batches_.rend(); ++it) {
      if (it->kind == kind && it->color == color && it->lineWidth == lineWidth) {
        it->bounds = it->bounds.united(reach);
        it->reaches.push_back(reach);
        return *it;
      }
      if (it->bounds.overlaps(reach) &&
          std::any_of(it->reaches.begin(), it->reaches.end(), [&](const Box& b) { return b.overlaps(reach); }))
        break;
    }
    Batch& batch = batches_.emplace_back();
    batch.kind = kind;
    batch.color.assign(color);
    batch.lineWidth = lineWidth;
    batch.bounds = reach;
    batch.reaches.push_back(reach);
    return batch;
  }

  void flush() {
    for (const Batch& batch : batches_) {
      switch (batch.kind) {
        case Kind::fill: page_->fillRects(batch.boxes, batch.color); break;
        case Kind::stroke: page_->strokeRects(batch.boxes, batch.color, batch.lineWidth); break;
        case Kind::text:
          page_->showTexts(batch.texts, batch.color);
          for (const LoneText& t : batch.alone) page_->fillText(t.text, t.x, t.y, t.font, t.align, batch.color, t.maxWidth);
          break;
      }
    }
    batches_.clear();
  }

  std::unique_ptr<CairoSurface> page_;
  std::deque<Batch> batches_;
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

CairoGroups::~CairoGroups() {
  for (auto& [key, picture] : pictures) cairo_surface_destroy(picture);
}

std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr, std::shared_ptr<CairoGroups> groups,
                                                                   Batching batching) {
  auto page = std::make_unique<CairoSurface>(cr, std::move(groups));
  if (batching == Batching::off) return page;
  return std::make_unique<BatchedSurface>(std::move(page));
}

exports::TextMeasurer cairoTextMeasurer() {
  std::shared_ptr<exports::DrawingSurface> surface = createRaster(1, 1, 1);
  if (!surface) return nullptr;
  return [surface](std::string_view text, const exports::Font& font) { return surface->measureText(text, font); };
}

}  // namespace velmora::cli
