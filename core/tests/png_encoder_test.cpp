// The PNG encoder: what it writes decodes (by an independent reader below: chunk CRCs,
// zlib stream, all five row filters) to exactly the pixels given.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/exports/png_encoder.hpp"

using namespace velmora::exports;

namespace {

// What decode() gathers. colorType stays -1 until an IHDR is seen, and decode() rejects that
// value; samples has no padding between rows, so a row takes width × 3 or width × 4 bytes.
struct Decoded {
  int width = 0, height = 0, colorType = -1, idatChunks = 0;
  std::vector<std::uint8_t> samples;  // rows of RGB or RGBA, unfiltered
  std::vector<std::uint8_t> filters;  // each row's filter type
};

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not fit
// after moving 24 bits.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b, then c. For a = 6, b =
// 12, c = 10 the estimate is 8; a and c are both 2 away, so the result is 6. Another tie order
// would decode different pixels.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Walks the chunks, joins the IDAT data, inflates it once and then undoes the filters from the top
// row down. Any failed check throws, which fails the calling test; chunks of other types are
// passed over once their CRC matches.
Decoded decode(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) throw std::runtime_error("no signature");
  Decoded d;
  std::vector<std::uint8_t> stream;
  bool ended = false;
  for (std::size_t at = 8; at < png.size();) {
    // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. This test comes first
    // so that the subtraction in the next size check cannot wrap below zero.
    if (png.size() - at < 12) throw std::runtime_error("truncated chunk");
    const std::uint32_t length = be32(&png[at]);
    if (png.size() - at - 12 < length) throw std::runtime_error("truncated chunk");
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const std::uint8_t* data = &png[at + 8];
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the 4 extra bytes.
    if (libdeflate_crc32(0, &png[at + 4], length + 4) != be32(data + length)) throw std::runtime_error("CRC of " + type);
    if (type == "IHDR") {
      d.width = static_cast<int>(be32(data));
      d.height = static_cast<int>(be32(data + 4));
      // Only 8 bits per sample, the standard compression and filter methods and no interlacing;
      // the unfiltering below relies on all four.
      if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) throw std::runtime_error("IHDR");
      d.colorType = data[9];
    } else if (type == "IDAT") {
      // Chunk borders mean nothing to the zlib stream and may fall anywhere in it, so the pieces
      // are joined before inflating.
      stream.insert(stream.end(), data, data + length);
      ++d.idatChunks;
    } else if (type == "IEND") {
      // IEND counts only if its 12 bytes close the file, so data after it leads to the error
      // below.
      ended = at + 12 == png.size();
    }
    at += 12 + length;
  }
  if (!ended) throw std::runtime_error("no IEND at the end");
  // Colour type 2 is RGB and 6 is RGBA; anything else, including a missing IHDR, gives 0 and is
  // refused.
  const int channels = d.colorType == 2 ? 3 : d.colorType == 6 ? 4 : 0;
  if (!channels) throw std::runtime_error("colour type");
  const std::size_t rowBytes = static_cast<std::size_t>(d.width) * channels;
  // Every row is preceded by its filter byte: a 3 × 2 RGBA image inflates to (12 + 1) × 2 = 26
  // bytes.
  std::vector<std::uint8_t> raw((rowBytes + 1) * d.height);
  libdeflate_decompressor* z = libdeflate_alloc_decompressor();
  // With a null pointer for the actual size, libdeflate also reports an error when the output does
  // not fill the buffer, so a stream with too few rows fails here.
  const auto rc = libdeflate_zlib_decompress(z, stream.data(), stream.size(), raw.data(), raw.size(), nullptr);
  // Released before rc is examined, so the throw below leaves nothing behind.
  libdeflate_free_decompressor(z);
  if (rc != LIBDEFLATE_SUCCESS) throw std::runtime_error("zlib stream");
  d.samples.assign(rowBytes * d.height, 0);
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* in = &raw[y * (rowBytes + 1)];
    d.filters.push_back(in[0]);
    std::uint8_t* out = &d.samples[y * rowBytes];
    // Points into the finished samples, not the filtered input: prediction uses decoded bytes, so
    // rows must be handled in order.
    const std::uint8_t* up = y ? out - rowBytes : nullptr;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // a, b and c are the same channel of the pixels to the left, above and above left; outside
      // the image they count as 0.
      const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
      int v = in[1 + i];
      switch (in[0]) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        // The sum is formed in int, so 200 and 100 average to 150 instead of wrapping first.
        case 3: v += (a + b) / 2; break;
        case 4: v += paeth(a, b, c); break;
        default: throw std::runtime_error("filter type");
      }
      // Filter arithmetic is modulo 256; the cast turns 250 + 10 = 260 into 4.
      out[i] = static_cast<std::uint8_t>(v);
    }
  }
  return d;
}

// A drawing-like image: flat rectangles, a band of noise (anti-aliased text stands in)
// and a gradient, so every filter has rows it suits.
std::vector<std::uint8_t> drawingRgba(int width, int height, bool opaque, unsigned seed = 7) {
  // A fixed seed gives the same image on every run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
      // The bands are thirds by integer division: 47 rows split into 0–14, 15–30 and 31–46, while
      // a single row is all gradient.
      if (y < height / 3) {
        const bool box = (x / 7 + y / 5) % 3 == 0;
        p[0] = box ? 0x1B : 0xF8, p[1] = box ? 0x2C : 0xFA, p[2] = box ? 0x47 : 0xFC;
      } else if (y < 2 * height / 3) {
        p[0] = static_cast<std::uint8_t>(random()), p[1] = static_cast<std::uint8_t>(random()),
        p[2] = static_cast<std::uint8_t>(random());
      } else {
        p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x + y);
      }
      // Without opaque, alpha is 0 at the first pixel and varies from there, so colour under full
      // transparency is tested too.
      p[3] = opaque ? 255 : static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    }
  return px;
}

}  // namespace

TEST(PngEncoder, RgbaDecodesToTheSamePixels) {
  struct Case {
    int width, height;
    bool opaque;
  };
  for (const Case c : {Case{1, 1, true}, Case{3, 2, false}, Case{61, 47, true}, Case{61, 47, false}, Case{256, 9, false}}) {
    const auto px = drawingRgba(c.width, c.height, c.opaque);
    const auto png = encodePng(px, {.width = c.width, .height = c.height, .stride = c.width * 4u, .format = PixelFormat::rgba});
    const Decoded d = decode(png);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // All opaque: RGB, as the canvas encoders write an opaque canvas.
    ASSERT_EQ(d.colorType, c.opaque ? 2 : 6);
    // For opaque input every fourth byte is left out, to match RGB output; otherwise the bytes
    // must return unchanged, even where alpha is 0.
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < px.size(); ++i)
      if (!c.opaque || i % 4 != 3) expected.push_back(px[i]);
    EXPECT_EQ(d.samples, expected);
  }
}

TEST(PngEncoder, CairoRastersWithStrideAndPremultipliedAlpha) {
  const int width = 40, height = 30;
  const std::size_t stride = width * 4 + 24;  // rows padded, as Cairo may pad them
  // The 0xEE filler stays in the 24 bytes after each row's 160, so an encoder that ignored the
  // stride would bring it into the picture.
  std::vector<std::uint8_t> px(stride * height, 0xEE);
  std::vector<std::uint8_t> rgb, rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>((x * 13 + y * 7) % 256);
      const std::uint32_t r = (x * 5) % (a + 1), g = (y * 9) % (a + 1), b = a;  // premultiplied: never above alpha
      // Cairo stores a pixel as a 32-bit word in native byte order, so the word is copied whole
      // rather than byte by byte.
      const std::uint32_t word = (a << 24) | (r << 16) | (g << 8) | b;
      std::memcpy(&px[y * stride + x * 4], &word, 4);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
      // Adding a / 2 rounds to nearest: v = 40 at a = 100 gives (10200 + 50) / 100 = 102. As v
      // never exceeds a, the result stays within 255.
      auto un = [a](std::uint32_t v) { return static_cast<std::uint8_t>(a ? (v * 255 + a / 2) / a : 0); };
      rgba.insert(rgba.end(), {un(r), un(g), un(b), static_cast<std::uint8_t>(a)});
    }
  // The same buffer is encoded under both formats. Here its varying alpha bytes are meaningless
  // and the colours must come out as stored, without division.
  const PixelImage opaque{.width = width, .height = height, .stride = stride, .format = PixelFormat::xrgb32};
  Decoded d = decode(encodePng(px, opaque));
  EXPECT_EQ(d.colorType, 2);
  EXPECT_EQ(d.samples, rgb) << "the unused byte of an opaque raster is ignored";

  const PixelImage alpha{.width = width, .height = height, .stride = stride, .format = PixelFormat::argb32Premultiplied};
  d = decode(encodePng(px, alpha));
  EXPECT_EQ(d.colorType, 6);
  EXPECT_EQ(d.samples, rgba) << "colour un-premultiplied by Cairo's rule; alpha 0 gives 0, 0, 0, 0";
}

TEST(PngEncoder, LargeStreamsSpanChunks) {
  // Noise compresses to more than one IDAT chunk.
  const int width = 700, height = 600;
  auto px = drawingRgba(width, height, true, 11);
  std::mt19937 random(3);
  // Alpha keeps its 255, so the output is RGB and the comparison below can step 4 bytes in px for
  // every 3 in samples.
  for (std::size_t i = 0; i < px.size(); ++i)
    if (i % 4 != 3) px[i] = static_cast<std::uint8_t>(random());
  const PixelImage image{.width = width, .height = height, .stride = width * 4u, .format = PixelFormat::rgba};
  const Decoded d = decode(encodePng(px, image));
  EXPECT_GT(d.idatChunks, 1);
  for (std::size_t i = 0, j = 0; i < px.size(); i += 4, j += 3)
    ASSERT_TRUE(d.samples[j] == px[i] && d.samples[j + 1] == px[i + 1] && d.samples[j + 2] == px[i + 2]) << i;
}

// Runs of rows equal to the row above, of every length around the pieces the writer puts
// in for them, at the start, between other rows and at the end, with rows arriving in
// batches that cut through the runs: the same file as in one batch, the same pixels.
// The filter a row should get: of "none", "sub" and "up" the smallest sum of |v| over
// the filtered bytes read as signed ("up" on ties with neither, "sub" before "none"); a
// row whose samples equal the row above is "up".
int cheapestFilter(const std::uint8_t* row, const std::uint8_t* above, std::size_t n, int bpp) {
  // The cast wraps a difference as the filter does: 250 and -6 both cost 6, and -128 costs 128.
  const auto cost = [](int v) { return std::abs(static_cast<int>(static_cast<std::int8_t>(v))); };
  long none = 0, sub = 0, up = 0;
  for (std::size_t i = 0; i < n; ++i) {
    none += cost(row[i]);
    // The first bpp bytes have no left neighbour and are counted as they are.
    sub += cost(i >= static_cast<std::size_t>(bpp) ? row[i] - row[i - bpp] : row[i]);
    if (above) up += cost(row[i] - above[i]);
  }
  // up == 0 is tested separately because a black row under a black row costs 0 by every filter and
  // must still be "up". Apart from that "up" has to be strictly cheaper, and equal sums for "sub"
  // and "none" give 0.
  if (above && (up == 0 || (up < sub && up < none))) return 2;
  return sub < none ? 1 : 0;
}

TEST(PngEncoder, EachRowTakesItsCheapestFilter) {
  // Rows that differ from the one above in places: single pixels at the edges and at
  // block boundaries, distant spans, alpha alone, a whole row, a black row; the encoder
  // costs only the changed places again, so every row is checked against a whole-row count.
  const int width = 101;
  std::mt19937 random(11);
  std::vector<std::uint8_t> px;
  std::vector<std::uint8_t> row(width * 4);
  for (int x = 0; x < width; ++x) row[4 * x] = 0xF8, row[4 * x + 1] = 0xFA, row[4 * x + 2] = static_cast<std::uint8_t>(x), row[4 * x + 3] = 255;
  // Gives pixels from up to, but not including, to new random colours and leaves alpha alone. row
  // keeps its content between calls, so each row added differs from the last one only in the
  // painted places.
  const auto paint = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<std::uint8_t>(random());
  };
  // Each list is a flat series of from, to pairs: {3, 5, 90, 92} repaints pixels 3–4 and 90–91.
  const std::vector<std::vector<int>> changes = {
      {0, 1}, {100, 101}, {15, 17}, {16, 17}, {31, 33}, {3, 5, 90, 92}, {0, 101}, {40, 60}, {47, 48, 64, 65, 80, 81},
      {}, {99, 101}, {0, 2, 50, 51, 99, 101}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& spans : changes) {
      for (std::size_t k = 0; k < spans.size(); k += 2) paint(spans[k], spans[k + 1]);
      if (spans.empty()) row[4 * 20 + 3] ^= 0x55;  // alpha alone: the RGB rows are equal
      px.insert(px.end(), row.begin(), row.end());
    }
    std::fill(row.begin(), row.end(), 0);  // black: "none" costs nothing
    for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
    px.insert(px.end(), row.begin(), row.end());
    // Colour on an otherwise black row; the next round then starts from this row instead of the
    // light background.
    paint(10, 30);
    px.insert(px.end(), row.begin(), row.end());
  }
  const int height = static_cast<int>(px.size() / (width * 4));
  // Some rows have an alpha other than 255, yet the checks below expect three samples per pixel: a
  // writer created this way must leave alpha out.
  PngRowWriter writer(width, height, PixelFormat::rgba, false);
  // Three rounds of 14 rows make 42, so the last batch has only 2; min keeps it from reading past
  // px.
  for (int y = 0; y < height; y += 5)
    writer.addRows(&px[static_cast<std::size_t>(y) * width * 4], width * 4u, std::min(5, height - y));
  const Decoded d = decode(writer.finish());
  ASSERT_EQ(d.height, height);
  const std::size_t n = width * 3u;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* samples = &d.samples[y * n];
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(samples[3 * x + c], px[(static_cast<std::size_t>(y) * width + x) * 4 + c]) << y;
    // The filter is judged on decoded samples, already shown equal to the input. Row 0 has nothing
    // above it, so "up" is not open to it.
    EXPECT_EQ(d.filters[y], cheapestFilter(samples, y ? samples - n : nullptr, n, 3)) << "row " << y;
  }
}

TEST(PngEncoder, RowsInBatchesAndRunsOfEqualRows) {
  const int width = 37;
  // How many copies follow each noisy row; 0 leaves that row alone. The 70 copies added at the end
  // extend the last run from 200 to 270.
  std::vector<int> runs = {0, 1, 2, 3, 4, 5, 7, 8, 9, 63, 64, 65, 72, 129, 200};
  std::vector<std::uint8_t> px;
  std::mt19937 random(5);
  int height = 0;
  const auto addRow = [&](bool noise) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x * 7);
      // The third sample records the row number modulo 256 for a new row; copies keep the value of
      // the row they repeat, so they are equal in every byte.
      px.insert(px.end(), {v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(height), 255});
    }
    ++height;
  };
  for (int run : runs) {
    addRow(true);
    for (int i = 0; i < run; ++i) {
      px.insert(px.end(), px.end() - 4 * width, px.end());
      ++height;
    }
  }
  for (int i = 0; i < 70; ++i) {  // ends in a run
    px.insert(px.end(), px.end() - 4 * width, px.end());
    ++height;
  }
  const PixelImage image{.width = width, .height = height, .stride = width * 4u, .format = PixelFormat::rgba};
  const auto whole = encodePng(px, image);
  const Decoded d = decode(whole);
  ASSERT_EQ(d.height, height);
  for (std::size_t i = 0, j = 0; i < px.size(); i += 4, j += 3)
    ASSERT_TRUE(d.samples[j] == px[i] && d.samples[j + 1] == px[i + 1] && d.samples[j + 2] == px[i + 2]) << i / 4;
  // The 717 rows do not divide evenly by 64 or 100, leaving last batches of 13 and 17. The files
  // must match byte for byte, so how rows are grouped may not influence filters or compression.
  for (int batch : {1, 3, 64, 100}) {
    SCOPED_TRACE(batch);
    PngRowWriter writer(width, height, PixelFormat::rgba, false);
    for (int y = 0; y < height; y += batch)
      writer.addRows(&px[static_cast<std::size_t>(y) * width * 4], width * 4u, std::min(batch, height - y));
    EXPECT_EQ(writer.finish(), whole);
  }
  // Two of three declared rows are not enough to finish, and two more would make four; both are
  // misuse of the writer and throw logic_error.
  PngRowWriter shortOfRows(width, 3, PixelFormat::rgba, false);
  shortOfRows.addRows(px.data(), width * 4u, 2);
  EXPECT_THROW(shortOfRows.finish(), std::logic_error);
  EXPECT_THROW(shortOfRows.addRows(px.data(), width * 4u, 2), std::logic_error);
}

TEST(PngEncoder, RefusesSizesThePixelsDoNotHold) {
  // The buffer has 400 bytes. The cases are a zero width, a negative height, a stride of 36 below
  // the 40 a row needs, and two images that would need 440 bytes: 11 rows of 40 and 10 rows of 44.
  const std::vector<std::uint8_t> px(4 * 10 * 10, 255);
  const PixelImage bad[] = {
      {.width = 0, .height = 10, .stride = 40, .format = PixelFormat::rgba},
      {.width = 10, .height = -1, .stride = 40, .format = PixelFormat::rgba},
      {.width = 10, .height = 10, .stride = 36, .format = PixelFormat::rgba},
      {.width = 10, .height = 11, .stride = 40, .format = PixelFormat::rgba},
      {.width = 11, .height = 10, .stride = 44, .format = PixelFormat::xrgb32},
  };
  for (const PixelImage& image : bad) EXPECT_THROW(encodePng(px, image), std::invalid_argument);
}
