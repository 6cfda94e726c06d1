// The core's PNG encoder for the pages: RGBA pixels of a canvas (getImageData) in, the
// PNG bytes out. The pixels are copied into the module's memory once; the encoder
// compresses them row by row and holds no second raster.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <vector>

#include "bytes.hpp"
#include "envelope.hpp"
#include "velmora/exports/png_encoder.hpp"

using emscripten::val;

namespace {

// {ok: true, value: Uint8Array of the PNG}, or {ok: false, error} when the size does not
// fit the pixels or memory runs out.
val encodePng(const val& rgba, int width, int height) {
  return velmora::wasm::envelope([&] {
    std::vector<std::uint8_t> pixels = velmora::wasm::copyBytes(rgba);
    velmora::exports::PixelImage image{.width = width,
                                       .height = height,
                                       .stride = static_cast<std::size_t>(width) * 4,
                                       .format = velmora::exports::PixelFormat::rgba};
    std::vector<std::uint8_t> png = velmora::exports::encodePng(pixels, image);
    pixels = {};
    return velmora::wasm::toUint8Array(png);
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_png) { emscripten::function("encodePng", &encodePng); }
