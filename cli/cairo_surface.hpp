// The drawing surface of the command-line tool: an in-memory Cairo raster with text laid
// out by Pango, encoded as PNG by Cairo.
#pragma once

#include <memory>

#include "velmora/exports/drawing.hpp"
#include "velmora/exports/svg.hpp"

typedef struct _cairo cairo_t;

namespace velmora::cli {

// An opaque RGB raster of the given pixel size drawing at `scale` pixels per
// layout unit; null when Cairo cannot allocate it.
std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale);

// A surface drawing on an existing context (a PDF page) in its current transformation,
// with the same text layout; it encodes nothing.
std::unique_ptr<exports::DrawingSurface> createCairoContextSurface(cairo_t* cr);

// Measures texts as the surfaces above lay them out (for the SVG output); null when
// Cairo cannot allocate its one-pixel surface.
exports::TextMeasurer cairoTextMeasurer();

}  // namespace velmora::cli
