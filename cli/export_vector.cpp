// SVG through the core's SVG surface (texts measured by Pango, as the PNG measures them),
// PDF through Cairo's PDF surface: one rack page per sheet, the page drawn by the core
// and scaled whole to the printable area. Cairo embeds the fonts Pango picked as subsets
// with their Unicode maps, so the texts stay selectable and extractable. Cairo's cost is
// per operation, so the pages are drawn batched (see createCairoContextSurface) and the
// U grid, alike in every rack, is one form all pages place.
#include "export_vector.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cairo_surface.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/svg.hpp"
#include "velmora/i18n.hpp"

namespace velmora::cli {

namespace {

struct PaperSize {
  double width, height;  // points
};

// A4 is 210 × 297 mm; Letter 8.5 × 11 in.
PaperSize paperSize(Paper paper) {
  if (paper == Paper::letter) return {612, 792};
  return {210 / 25.4 * 72, 297 / 25.4 * 72};
}

constexpr double pageMargin = 36;  // points on every side: half an inch

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::runtime_error cairoFailure(cairo_status_t status) {
  return std::runtime_error(std::string("PDF: ") + cairo_status_to_string(status));
}

std::vector<std::uint8_t> generatePdf(const DiagramData& data, const Settings& settings, Paper paper) {
  const std::vector<exports::RackPageLayout> pages = exports::planRackPages(data, settings);
  const PaperSize size = paperSize(paper);
  std::vector<std::uint8_t> out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &out, size.width, size.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const auto status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    throw cairoFailure(status);
  }
  const std::string_view language = settings.languageCode();
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, translate("机房机柜图", language).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, translate("Velmora", language).c_str());
  cairo_t* cr = cairo_create(surface);
  const auto groups = std::make_shared<CairoGroups>();
  const double areaWidth = size.width - 2 * pageMargin;
  const double areaHeight = size.height - 2 * pageMargin;
  for (std::size_t r = 0; r < pages.size(); ++r) {
    const auto& page = pages[r];
    const double scale = std::min(areaWidth / page.width, areaHeight / page.height);
    cairo_save(cr);
    // Centred across the page, from the top margin down.
    cairo_translate(cr, pageMargin + (areaWidth - page.width * scale) / 2, pageMargin);
    cairo_scale(cr, scale, scale);
    {
      // A fresh text layout per page: Pango takes the context's transformation when made.
      auto drawing = createCairoContextSurface(cr, groups);
      exports::drawRackPage(*drawing, page, data, data.racks[r], settings);
    }
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS) throw cairoFailure(drawn);
  if (groups->status != CAIRO_STATUS_SUCCESS) throw cairoFailure(static_cast<cairo_status_t>(groups->status));
  if (finished != CAIRO_STATUS_SUCCESS) throw cairoFailure(finished);
  return out;
}

}  // namespace

bool isVectorFormat(std::string_view format) { return format == "svg" || format == "pdf"; }

bool parsePaper(std::string_view text, Paper& paper) {
  if (text == "a4") paper = Paper::a4;
  else if (text == "letter") paper = Paper::letter;
  else return false;
  return true;
}

std::vector<std::uint8_t> exportVector(std::string_view format, const DiagramData& data, const Settings& settings,
                                       Paper paper) {
  if (format == "pdf") return generatePdf(data, settings, paper);
  if (format == "svg") {
    const exports::TextMeasurer measure = cairoTextMeasurer();
    if (!measure) throw std::runtime_error(exports::pngNoSurfaceMessage(settings.languageCode()));
    const std::string svg = exports::generateSvgDiagram(data, settings, measure);
    return {svg.begin(), svg.end()};
  }
  throw std::invalid_argument("unknown export format: " + std::string(format));
}

}  // namespace velmora::cli
