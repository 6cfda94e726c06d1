// The drawing surface of the command-line tool: Cairo rasters with text laid out by Pango,
// encoded as PNG by the core's encoder (Cairo's own is kept for comparison).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "velmora/exports/drawing.hpp"
#include "velmora/exports/svg.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace velmora::cli {

// An opaque RGB image of the given pixel size drawing at `scale` pixels per layout unit;
// null when Cairo cannot allocate it. The drawing is recorded and painted a band of rows
// at a time when encodePng() streams it to the core's encoder, so the whole raster is
// never held.
std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale);

// The same drawing on one whole raster encoded by Cairo's own PNG writer: the reference
// of the benchmarks and of the tests that compare decoded pixels.
std::unique_ptr<exports::DrawingSurface> createCairoReferenceSurface(int pixelWidth, int pixelHeight, double scale);

// The groups (repeated pictures) a document's pages share, each recorded once.
struct CairoGroups {
  CairoGroups() = default;
  CairoGroups(const CairoGroups&) = delete;
  CairoGroups& operator=(const CairoGroups&) = delete;
  ~CairoGroups();
  std::map<std::string, cairo_surface_t*, std::less<>> pictures;  // recording surfaces
  int status = 0;  // a cairo_status_t: a group that could not be recorded
};

enum class Batching {
  on,   // calls of one colour drawn together (see BatchedSurface in the source)
  off,  // every call one Cairo operation, in its order: the reference of the tests
};

// A surface drawing on an existing context (a PDF page) in its current transformation,
// with the same text layout; it encodes nothing. Groups are kept in `groups`, shared by
// the document's pages (none kept when null). Batched drawing is done when the surface
// is destroyed at the latest.
std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr, std::shared_ptr<CairoGroups> groups,
                                                                   Batching batching = Batching::on);

// Measures texts as the surfaces above lay them out (for the SVG output); null when
// Cairo cannot allocate its one-pixel surface.
exports::TextMeasurer cairoTextMeasurer();

}  // namespace velmora::cli
