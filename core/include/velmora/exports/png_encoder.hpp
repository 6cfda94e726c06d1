// A PNG encoder for raster drawings: 8-bit RGB or RGBA, each row filtered with the
// cheapest of "none", "sub" and "up" for flat-colour content, compressed as it arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Writes a PNG whose rows arrive a few at a time (a raster drawn band by band), so the
// whole image is never held. Rows are compressed as they come; a row equal to the one
// above costs almost nothing, which is most rows of a drawing.
class PngRowWriter {
 public:
  // `alpha` writes RGBA, otherwise RGB (the alpha of the pixels is then ignored).
  // Throws std::invalid_argument for a size out of range.
  PngRowWriter(int width, int height, PixelFormat format, bool alpha);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next `count` rows, each 4 × width bytes of the format, `stride` bytes apart.
  void addRows(const std::uint8_t* pixels, std::size_t stride, int count);
  // The PNG file; throws std::logic_error unless exactly `height` rows were added.
  std::vector<std::uint8_t> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmora::exports
