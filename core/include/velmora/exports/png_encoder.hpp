// A PNG encoder for raster drawings: 8-bit RGB or RGBA, each row filtered with the
// cheapest of "none", "sub" and "up" for flat-colour content, compressed with libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::exports {

enum class PixelFormat {
  // Four bytes per pixel R, G, B, A, alpha not premultiplied (a canvas's image data).
  rgba,
  // One native-endian 32-bit word per pixel, 0xXXRRGGBB, the high byte unused (an
  // opaque Cairo image surface).
  xrgb32,
  // One native-endian 32-bit word per pixel, 0xAARRGGBB with premultiplied colour (a
  // Cairo image surface with alpha).
  argb32Premultiplied,
};

struct PixelImage {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes from one row to the next, at least 4 × width
  PixelFormat format = PixelFormat::rgba;
};

// The PNG bytes of the pixels. An image whose pixels are all opaque is written as RGB
// (as xrgb32 always is), any other as RGBA with the colour un-premultiplied the way Cairo
// does it. Throws std::invalid_argument for a size the pixels do not hold and
// std::runtime_error when memory runs out.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> pixels, const PixelImage& image);

// The same, building the filtered rows in the pixels' own memory where they fit (RGB
// output), so no second raster is held; the pixels are garbage afterwards.
std::vector<std::uint8_t> encodePngInPlace(std::span<std::uint8_t> pixels, const PixelImage& image);

}  // namespace velmora::exports
