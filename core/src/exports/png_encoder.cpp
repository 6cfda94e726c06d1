// PNG encoding: rows converted to RGB or RGBA, filtered, and compressed as they come.
#include "velmora/exports/png_encoder.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include <libdeflate.h>

#include "row_deflater.hpp"

namespace velmora::exports {

namespace {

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

// Whether two rows hold the same bytes. Most rows of a drawing equal the row above, so
// this runs over nearly every byte of the image: WebAssembly's C library compares a byte
// at a time, so there the rows are compared eight bytes at a time.
bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
#ifdef __EMSCRIPTEN__
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  return std::memcmp(a + i, b + i, n - i) == 0;
#else
  return std::memcmp(a, b, n) == 0;
#endif
}

// |v| of the byte read as signed: the distance of a filtered byte from zero.
inline std::uint32_t cost(std::uint8_t v) { return static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(v))); }

#ifdef __EMSCRIPTEN__
// WebAssembly has no vector code here, so the sums of |v| run eight bytes at a time in a
// 64-bit word. A byte v ≥ 0x80 (negative) xor 0xFF is |v| − 1, so the lanes hold |v| less
// one for each negative byte, counted apart; they are summed in 16-bit lanes, which 256
// words cannot overflow (256 × 2 × 127).
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;

inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t sumLanes16(std::uint64_t v) {
  return (v & 0xFFFF) + ((v >> 16) & 0xFFFF) + ((v >> 32) & 0xFFFF) + (v >> 48);
}

// The sum of |v| over the bytes, or (kDifference) over each byte less the one `bpp` before it.
template <bool kDifference>
std::uint64_t sumOfCosts(const std::uint8_t* p, std::size_t n, std::size_t bpp) {
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (i + 8 <= n) {
    const std::size_t end = std::min(n, i + 8 * 256);
    std::uint64_t lanes = 0;
    for (; i + 8 <= end; i += 8) {
      std::uint64_t w = load64(p + i);
      if constexpr (kDifference) {
        const std::uint64_t y = load64(p + i - bpp);
        w = ((w | kHigh) - (y & ~kHigh)) ^ ((w ^ ~y) & kHigh);  // byte-wise w − y
      }
      const std::uint64_t negative = (w & kHigh) >> 7;
      w ^= negative * 0xFF;
      lanes += (w & kEven) + ((w >> 8) & kEven);
      total += static_cast<std::uint64_t>(__builtin_popcountll(negative));
    }
    total += sumLanes16(lanes);
  }
  for (; i < n; ++i) total += cost(kDifference ? static_cast<std::uint8_t>(p[i] - p[i - bpp]) : p[i]);
  return total;
}

void addCosts(const std::uint8_t* row, std::size_t from, std::size_t to, int bpp, std::uint64_t& none,
              std::uint64_t& sub) {
  const std::size_t b = static_cast<std::size_t>(bpp);
  for (std::size_t i = from; i < std::min(to, b); ++i) sub += cost(row[i]);
  if (from >= to) return;
  none += sumOfCosts<false>(row + from, to - from, b);
  const std::size_t start = std::max(from, b);
  if (start < to) sub += sumOfCosts<true>(row + start, to - start, b);
}
#else
// What a row's samples [from, to) add to its "none" and "sub" costs, the sums of |v|
// over the row filtered each way. Branch-free loops with 32-bit sums (a row of 2^24
// pixels × 4 × 128 would not fit, so long rows sum in 64 bits), which the compiler turns
// into vector code.
void addCosts(const std::uint8_t* row, std::size_t from, std::size_t to, int bpp, std::uint64_t& none,
              std::uint64_t& sub) {
  const std::size_t b = static_cast<std::size_t>(bpp);
  for (std::size_t i = from; i < std::min(to, b); ++i) sub += cost(row[i]);
  for (std::size_t at = from; at < to; at += 1u << 16) {
    const std::size_t end = std::min(to, at + (1u << 16));
    std::uint32_t none32 = 0, sub32 = 0;
    for (std::size_t i = at; i < end; ++i) none32 += cost(row[i]);
    for (std::size_t i = std::max(at, b); i < end; ++i) sub32 += cost(static_cast<std::uint8_t>(row[i] - row[i - b]));
    none += none32;
    sub += sub32;
  }
}
#endif

// The row's samples filtered as "sub" or "none" behind the filter byte.
void writeSubOrNone(const std::uint8_t* row, std::size_t n, int bpp, bool sub, std::uint8_t* out) {
  std::uint8_t* o = out + 1;
  if (sub) {
    const std::size_t b = std::min(n, static_cast<std::size_t>(bpp));
    out[0] = 1;
    std::memcpy(o, row, b);
    for (std::size_t i = b; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - row[i - b]);
  } else {
    out[0] = 0;
    std::memcpy(o, row, n);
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

// A row equal to the row above filters to "up" and zeros: such rows are most rows of a
// drawing, and they are written without being filtered or read again.
constexpr std::uint32_t kAdlerBase = 65521;

}  // namespace

struct PngRowWriter::State {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::rgba;
  int channels = 3;
  std::size_t samples = 0;  // bytes of one row's samples, the filter byte not counted
  int rowsAdded = 0;
  int pendingEqualRows = 0;
  std::vector<std::uint8_t> lastSource;  // the previous batch's last row, as given
  // The last row added, as samples, and its costs filtered as "none" and as "sub".
  std::vector<std::uint8_t> row;
  std::uint64_t rowNone = 0;
  std::uint64_t rowSub = 0;
  std::vector<std::uint8_t> filtered;  // filter byte + samples
  // A row differs from the one above only in places (a label, an edge): the samples of
  // the spans that differ are converted, their costs changed by the difference, and an
  // "up" row written as zeros and those spans. filtered is such a row while filteredUp,
  // non-zero only within upSpans.
  // The changed ranges [from, to) of the current row: pixels as found, samples once costed.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::vector<std::pair<std::size_t, std::size_t>> upSpans;  // samples
  bool filteredUp = false;
  std::vector<std::uint8_t> fresh;  // a span's new samples
  std::vector<std::uint8_t> upRow;  // "up" of the row's samples, valid within spans
  std::unique_ptr<RowDeflater> deflater;
  std::uint32_t adler = 1;  // of the rows as filtered

  // The Adler-32 of `count` rows of "up" and zeros, without reading them.
  void adlerOfEqualRows(int count) {
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const std::uint64_t zeros = samples % kAdlerBase;
    for (int i = 0; i < count; ++i) {
      s1 = (s1 + 2) % kAdlerBase;
      s2 = (s2 + s1 + zeros * s1) % kAdlerBase;
    }
    adler = static_cast<std::uint32_t>((s2 << 16) | s1);
  }

  void flushEqualRows() {
    const int count = pendingEqualRows;
    if (count == 0) return;
    pendingEqualRows = 0;
    adlerOfEqualRows(count);
    deflater->addZeroRows(2, count);
  }

  // The Adler-32 after `count` zero bytes: the first sum stays, the second adds it once per byte.
  void adlerOfZeros(std::size_t count) {
    const std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    adler = static_cast<std::uint32_t>(((s2 + (count % kAdlerBase) * s1) % kAdlerBase) << 16 | s1);
  }

  void compress() {
    if (filteredUp) {
      // Zeros outside the spans: only the spans are read.
      adler = libdeflate_adler32(adler, filtered.data(), 1);
      std::size_t done = 0;
      for (const auto& [from, to] : upSpans) {
        adlerOfZeros(from - done);
        adler = libdeflate_adler32(adler, filtered.data() + 1 + from, to - from);
        done = to;
      }
      adlerOfZeros(samples - done);
      deflater->addRowWithin(filtered.data(), upSpans);
    } else {
      adler = libdeflate_adler32(adler, filtered.data(), filtered.size());
      deflater->addRow(filtered.data());
    }
  }

  // The first row: no row above, so "sub" or "none".
  void addFirstRow(const std::uint8_t* source) {
    convertRow(source, row.data(), width, format, channels);
    rowNone = rowSub = 0;
    addCosts(row.data(), 0, samples, channels, rowNone, rowSub);
    writeSubOrNone(row.data(), samples, channels, rowSub < rowNone, filtered.data());
    filteredUp = false;
    compress();
  }

  // A row whose source differs from `above` in the pixel ranges of `spans` (as pixels):
  // the filter of the smallest cost among "none", "sub" and "up", the costs being those of
  // the row above changed by the spans ("up" is zero outside them).
  void addChangedRow(const std::uint8_t* source) {
    const std::size_t n = samples;
    const std::size_t b = static_cast<std::size_t>(channels);
    std::uint64_t up = 0;
    // Where most of the row changed, its costs are summed again once instead of changed
    // span by span (which reads each span twice).
    std::size_t changed = 0;
    for (const auto& [from, to] : spans) changed += to - from;
    const bool whole = 2 * changed >= static_cast<std::size_t>(width);
    for (auto& [from, to] : spans) {
      const std::size_t pixels = to - from;
      convertRow(source + 4 * from, fresh.data(), static_cast<int>(pixels), format, channels);
      from *= b;
      to *= b;
      // "sub" of a sample depends on the one bpp before it, so it changes up to bpp past the span.
      const std::size_t subTo = std::min(n, to + b);
      std::uint64_t oldNone = 0, oldSub = 0, newNone = 0, newSub = 0;
      if (!whole) {
        addCosts(row.data(), from, to, channels, oldNone, oldSub);
        for (std::size_t i = to; i < subTo; ++i) oldSub += cost(static_cast<std::uint8_t>(row[i] - row[i - b]));
      }
      std::uint32_t up32 = 0;
      for (std::size_t i = from; i < to; ++i) {
        const std::uint8_t d = static_cast<std::uint8_t>(fresh[i - from] - row[i]);
        upRow[i] = d;
        up32 += cost(d);
      }
      up += up32;
      std::memcpy(row.data() + from, fresh.data(), to - from);
      if (whole) continue;
      addCosts(row.data(), from, to, channels, newNone, newSub);
      for (std::size_t i = to; i < subTo; ++i) newSub += cost(static_cast<std::uint8_t>(row[i] - row[i - b]));
      rowNone = rowNone - oldNone + newNone;
      rowSub = rowSub - oldSub + newSub;
    }
    if (whole) {
      rowNone = rowSub = 0;
      addCosts(row.data(), 0, n, channels, rowNone, rowSub);
    }
    // Samples equal to the row above (the source differed in alpha alone) are "up" too.
    if (up == 0 || (up < rowSub && up < rowNone)) {
      std::uint8_t* o = filtered.data() + 1;
      if (filteredUp) {
        for (const auto& [from, to] : upSpans) std::memset(o + from, 0, to - from);
      } else {
        std::memset(o, 0, n);
      }
      filtered[0] = 2;
      for (const auto& [from, to] : spans) std::memcpy(o + from, upRow.data() + from, to - from);
      upSpans.swap(spans);
      filteredUp = true;
    } else {
      writeSubOrNone(row.data(), n, channels, rowSub < rowNone, filtered.data());
      filteredUp = false;
    }
    compress();
  }
};

namespace {

// Blocks of pixels compared between a row and the one above: a changed block is converted
// and costed again. Spans of changed blocks lie at least a block apart, more than the
// distance "sub" looks back.
constexpr int kBlockPixels = 16;

// The pixel ranges where `row` differs from `above`, block by block, into `spans`.
void changedSpans(const std::uint8_t* row, const std::uint8_t* above, int width,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  spans.clear();
  const std::size_t w = static_cast<std::size_t>(width);
  for (std::size_t x = 0; x < w; x += kBlockPixels) {
    const std::size_t end = std::min(w, x + kBlockPixels);
    if (end - x == kBlockPixels) {
      // A whole block: its eight words compared without a branch between them.
      std::uint64_t differ = 0;
      for (int k = 0; k < kBlockPixels * 4; k += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, row + 4 * x + k, 8);
        std::memcpy(&b, above + 4 * x + k, 8);
        differ |= a ^ b;
      }
      if (differ == 0) continue;
    } else if (sameBytes(row + 4 * x, above + 4 * x, 4 * (end - x))) {
      continue;
    }
    if (!spans.empty() && spans.back().second == x) spans.back().second = end;
    else spans.emplace_back(x, end);
  }
}

}  // namespace

PngRowWriter::PngRowWriter(int width, int height, PixelFormat format, bool alpha) : state_(std::make_unique<State>()) {
  if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24))
    throw std::invalid_argument("PNG size out of range");
  State& s = *state_;
  s.width = width;
  s.height = height;
  s.format = format;
  s.channels = alpha ? 4 : 3;
  s.samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(s.channels);
  s.row.resize(s.samples);
  s.fresh.resize(s.samples);
  s.upRow.resize(s.samples);
  s.filtered.resize(s.samples + 1);
  s.deflater = std::make_unique<RowDeflater>(s.samples + 1);
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::addRows(const std::uint8_t* pixels, std::size_t stride, int count) {
  State& s = *state_;
  if (count < 0 || count > s.height - s.rowsAdded) throw std::logic_error("more PNG rows than the image holds");
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(s.width);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(i) * stride;
    const std::uint8_t* above = i ? row - stride : s.rowsAdded ? s.lastSource.data() : nullptr;
    // Equal source rows are equal sample rows; the converse is left to the filter.
    if (!above) {
      s.addFirstRow(row);
    } else {
      changedSpans(row, above, s.width, s.spans);
      if (s.spans.empty()) {
        ++s.pendingEqualRows;
      } else {
        s.flushEqualRows();
        s.addChangedRow(row);
      }
    }
    ++s.rowsAdded;
  }
  if (count) s.lastSource.assign(pixels + static_cast<std::size_t>(count - 1) * stride,
                                 pixels + static_cast<std::size_t>(count - 1) * stride + rowBytes);
}

std::vector<std::uint8_t> PngRowWriter::finish() {
  State& s = *state_;
  if (s.rowsAdded != s.height) throw std::logic_error("PNG rows missing");
  s.flushEqualRows();
  // Deflate with a 32 KiB window, no dictionary, fastest level; the Adler-32 at the end.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  {
    std::vector<std::uint8_t> data = s.deflater->finish();
    s.deflater.reset();
    zlib.insert(zlib.end(), data.begin(), data.end());
  }
  for (int shift = 24; shift >= 0; shift -= 8) zlib.push_back(static_cast<std::uint8_t>(s.adler >> shift));

  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> out(signature, signature + 8);
  out.reserve(zlib.size() + zlib.size() / kChunkSize * 12 + 64);
  std::uint8_t header[13];
  const auto be32 = [](std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
  };
  be32(header, static_cast<std::uint32_t>(s.width));
  be32(header + 4, static_cast<std::uint32_t>(s.height));
  header[8] = 8;                             // bits per sample
  header[9] = s.channels == 4 ? 6 : 2;       // RGBA or RGB
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
  putChunk(out, "IHDR", header, sizeof header);
  for (std::size_t at = 0; at < zlib.size(); at += kChunkSize)
    putChunk(out, "IDAT", zlib.data() + at, std::min(kChunkSize, zlib.size() - at));
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

namespace {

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
  const bool opaque = image.format == PixelFormat::xrgb32 || allOpaque(pixels.data(), image);
  PngRowWriter writer(image.width, image.height, image.format, !opaque);
  writer.addRows(pixels.data(), image.stride, image.height);
  return writer.finish();
}

}  // namespace velmora::exports
