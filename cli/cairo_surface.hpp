// The drawing surface of the command-line tool: Cairo rasters with text laid out by Pango,
// encoded as PNG by the core's encoder (Cairo's own is kept for comparison).
#pragma once

#include <memory>

#include "velmora/exports/drawing.hpp"
#include "velmora/exports/svg.hpp"

typedef struct _cairo cairo_t;

namespace velmora::cli {

// An opaque RGB image of the given pixel size drawing at `scale` pixels per layout unit;
// null when Cairo cannot allocate it. The drawing is recorded and painted a band of rows
// at a time when encodePng() streams it to the core's encoder, so the whole raster is
// never held.
std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale);

// The same drawing on one whole raster encoded by Cairo's own PNG writer: the reference
// of the benchmarks and of the tests that compare decoded pixels.
std::unique_ptr<exports::DrawingSurface> createCairoReferenceSurface(int pixelWidth, int pixelHeight, double scale);

// A surface drawing on an existing context (a PDF page) in its current transformation,
// with the same text layout; it encodes nothing.
std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr);

// Measures texts as the surfaces above lay them out (for the SVG output); null when
// Cairo cannot allocate its one-pixel surface.
exports::TextMeasurer cairoTextMeasurer();

}  // namespace velmora::cli
