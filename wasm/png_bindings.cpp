// The core's PNG encoder for the pages: RGBA pixels of a canvas (getImageData) in, the
// PNG bytes out. encodePng takes the whole image at once; PngBandEncoder takes it a band
// of rows at a time, so neither the page nor the module ever holds the whole raster.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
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

// An opaque image's rows in bands, top to bottom: RGB out, the pixels' alpha ignored.
// Every method answers false (finish: null) once a fault occurred.
class PngBandEncoder {
 public:
  PngBandEncoder(int width, int height) : width_(width) {
    try {
      writer_ = std::make_unique<velmora::exports::PngRowWriter>(width, height, velmora::exports::PixelFormat::rgba, false);
    } catch (const std::exception&) {
      writer_.reset();
    }
  }

  // `rows` rows of RGBA pixels (a Uint8Array or Uint8ClampedArray of 4 × width × rows bytes).
  bool addRows(const val& rgba, int rows) {
    if (!writer_) return false;
    try {
      // One buffer for every band: allocating and zeroing a new one per band shows in the profile.
      const auto n = rgba["length"].as<std::size_t>();
      if (rows < 0 || n != static_cast<std::size_t>(width_) * 4 * static_cast<std::size_t>(rows))
        throw std::invalid_argument("PNG band size");
      if (band_.size() < n) band_.resize(n);
      if (n) val(emscripten::typed_memory_view(n, band_.data())).call<void>("set", rgba);
      writer_->addRows(band_.data(), static_cast<std::size_t>(width_) * 4, rows);
      return true;
    } catch (const std::exception&) {
      writer_.reset();
      return false;
    }
  }

  val finish() {
    if (!writer_) return val::null();
    try {
      std::vector<std::uint8_t> png = writer_->finish();
      writer_.reset();
      band_ = {};
      return velmora::wasm::toUint8Array(png);
    } catch (const std::exception&) {
      writer_.reset();
      return val::null();
    }
  }

 private:
  int width_;
  std::unique_ptr<velmora::exports::PngRowWriter> writer_;
  std::vector<std::uint8_t> band_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_png) {
  emscripten::function("encodePng", &encodePng);
  emscripten::class_<PngBandEncoder>("PngBandEncoder")
      .constructor<int, int>()
      .function("addRows", &PngBandEncoder::addRows)
      .function("finish", &PngBandEncoder::finish);
}
