// PNG encoding: rows converted to RGB or RGBA, filtered, compressed in one libdeflate call.
#include "velmora/exports/png_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <libdeflate.h>

namespace velmora::exports {

namespace {

// Drawings are large flat areas with some anti-aliased text; beyond this level the
// files hardly shrink while the time grows several-fold.
constexpr int kCompressionLevel = 3;
constexpr std::size_t kChunkSize = 1u << 20;  // bytes of compressed data per IDAT chunk

std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Cairo's own rule for premultiplied colour, so the decoded pixels match its encoder's.
std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t a) {
  return static_cast<std::uint8_t>((c * 255 + a / 2) / a);
}

bool allOpaque(const std::uint8_t* pixels, const PixelImage& image) {
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * image.stride;
    std::uint8_t all = 0xFF;
    if (image.format == PixelFormat::rgba) {
      for (int x = 0; x < image.width; ++x) all &= row[4 * x + 3];
    } else {
      for (int x = 0; x < image.width; ++x) all &= static_cast<std::uint8_t>(load32(row + 4 * x) >> 24);
    }
    if (all != 0xFF) return false;
  }
  return true;
}

// One source row as PNG samples (3 or 4 bytes per pixel).
void convertRow(const std::uint8_t* src, std::uint8_t* dst, int width, PixelFormat format, int channels) {
  switch (format) {
    case PixelFormat::rgba:
      if (channels == 4) {
        std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
      } else {
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
          dst[0] = src[0];
          dst[1] = src[1];
          dst[2] = src[2];
        }
      }
      return;
    case PixelFormat::xrgb32:
    case PixelFormat::argb32Premultiplied:
      for (int x = 0; x < width; ++x, src += 4, dst += channels) {
        const std::uint32_t p = load32(src);
        std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (channels == 4) {
          const std::uint32_t a = p >> 24;
          if (a == 0) {
            r = g = b = 0;
          } else if (a != 0xFF) {
            r = unpremultiply(r, a);
            g = unpremultiply(g, a);
            b = unpremultiply(b, a);
          }
          dst[3] = static_cast<std::uint8_t>(a);
        }
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
      }
      return;
  }
}

unsigned cost(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// Writes the filter byte and the filtered row. Of "none", "sub" and "up" the one with the
// smallest sum of absolute values wins; a row equal to the one above is all zeros as "up".
void filterRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp, std::uint8_t* out) {
  if (prev && std::memcmp(cur, prev, n) == 0) {
    out[0] = 2;
    std::memset(out + 1, 0, n);
    return;
  }
  std::uint64_t none = 0, sub = 0, up = 0;
  const std::size_t b = static_cast<std::size_t>(bpp);
  for (std::size_t i = 0; i < n; ++i) {
    none += cost(cur[i]);
    sub += cost(static_cast<std::uint8_t>(cur[i] - (i >= b ? cur[i - b] : 0)));
    if (prev) up += cost(static_cast<std::uint8_t>(cur[i] - prev[i]));
  }
  std::uint8_t* o = out + 1;
  if (prev && up < sub && up < none) {
    out[0] = 2;
    for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
  } else if (sub < none) {
    out[0] = 1;
    std::memcpy(o, cur, std::min(n, b));
    for (std::size_t i = b; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - cur[i - b]);
  } else {
    out[0] = 0;
    std::memcpy(o, cur, n);
  }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

std::vector<std::uint8_t> encode(const std::uint8_t* pixels, std::uint8_t* scratch, const PixelImage& image) {
  const bool opaque = image.format == PixelFormat::xrgb32 || allOpaque(pixels, image);
  const int channels = opaque ? 3 : 4;
  const std::size_t samples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  const std::size_t rowBytes = samples + 1;
  const std::size_t filteredSize = rowBytes * static_cast<std::size_t>(image.height);

  // The filtered rows go to the caller's memory when they fit in it (row by row they
  // never overtake the source rows still to be read), else to a buffer of their own.
  std::unique_ptr<std::uint8_t[]> own;
  std::uint8_t* filtered = scratch && rowBytes <= image.stride ? scratch : nullptr;
  if (!filtered) {
    own.reset(new (std::nothrow) std::uint8_t[filteredSize]);
    if (!own) throw std::runtime_error("out of memory");
    filtered = own.get();
  }
  std::vector<std::uint8_t> rows(2 * samples);
  std::uint8_t* cur = rows.data();
  std::uint8_t* prev = rows.data() + samples;
  for (int y = 0; y < image.height; ++y) {
    convertRow(pixels + static_cast<std::size_t>(y) * image.stride, cur, image.width, image.format, channels);
    filterRow(cur, y ? prev : nullptr, samples, channels, filtered + static_cast<std::size_t>(y) * rowBytes);
    std::swap(cur, prev);
  }

  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) throw std::runtime_error("out of memory");
  // Not zero-filled: only the pages the compressor writes are ever touched.
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
  std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[bound]);
  if (!packed) throw std::runtime_error("out of memory");
  const std::size_t packedSize = libdeflate_zlib_compress(compressor.get(), filtered, filteredSize, packed.get(), bound);
  if (packedSize == 0) throw std::runtime_error("PNG compression failed");
  own.reset();

  std::vector<std::uint8_t> out;
  out.reserve(packedSize + packedSize / kChunkSize * 12 + 64);
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), signature, signature + 8);
  std::uint8_t header[13];
  const auto be32 = [](std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
  };
  be32(header, static_cast<std::uint32_t>(image.width));
  be32(header + 4, static_cast<std::uint32_t>(image.height));
  header[8] = 8;                   // bits per sample
  header[9] = opaque ? 2 : 6;      // RGB or RGBA
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
  putChunk(out, "IHDR", header, sizeof header);
  for (std::size_t at = 0; at < packedSize; at += kChunkSize)
    putChunk(out, "IDAT", packed.get() + at, std::min(kChunkSize, packedSize - at));
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

void checkImage(std::size_t size, const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > (1 << 24) || image.height > (1 << 24))
    throw std::invalid_argument("PNG size out of range");
  if (image.stride / 4 < static_cast<std::size_t>(image.width))
    throw std::invalid_argument("PNG row stride too small");
  const std::size_t need = image.stride * static_cast<std::size_t>(image.height - 1) + 4 * static_cast<std::size_t>(image.width);
  if (need > size) throw std::invalid_argument("PNG pixels too few for the size");
}

}  // namespace

std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> pixels, const PixelImage& image) {
  checkImage(pixels.size(), image);
  return encode(pixels.data(), nullptr, image);
}

std::vector<std::uint8_t> encodePngInPlace(std::span<std::uint8_t> pixels, const PixelImage& image) {
  checkImage(pixels.size(), image);
  return encode(pixels.data(), pixels.data(), image);
}

}  // namespace velmora::exports
