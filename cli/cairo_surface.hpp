// The drawing surface of the command-line tool: an in-memory Cairo raster with text laid
// out by Pango, encoded as PNG by Cairo.
#pragma once

#include <memory>

#include "velmora/exports/drawing.hpp"

namespace velmora::cli {

// An opaque RGB raster of the given pixel size drawing at `scale` pixels per
// layout unit; null when Cairo cannot allocate it.
std::unique_ptr<exports::DrawingSurface> createCairoSurface(int pixelWidth, int pixelHeight, double scale);

}  // namespace velmora::cli
