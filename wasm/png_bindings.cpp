// The core's PNG encoder for the pages: RGBA pixels of a canvas (getImageData) in, the
// PNG bytes out. The pixels are copied into the module's memory once; the encoder
// compresses them row by row and holds no second raster.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <vector>

#include "bytes.hpp"
#include "velmora/exports/png_encoder.hpp"

using emscripten::val;

namespace {

// A Uint8Array of the PNG, or null when the size does not fit the pixels or memory
// runs out.
val encodePng(const val& rgba, int width, int height) {
  try {
    std::vector<std::uint8_t> pixels = velmora::wasm::copyBytes(rgba);
    velmora::exports::PixelImage image{.width = width,
                                       .height = height,
                                       .stride = static_cast<std::size_t>(width) * 4,
                                       .format = velmora::exports::PixelFormat::rgba};
    std::vector<std::uint8_t> png = velmora::exports::encodePng(pixels, image);
    pixels = {};
    return velmora::wasm::toUint8Array(png);
  } catch (const std::exception&) {
    return val::null();
  }
}

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_png) { emscripten::function("encodePng", &encodePng); }
