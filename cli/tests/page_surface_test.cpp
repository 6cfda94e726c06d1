// The PDF's page surface draws in fewer Cairo operations than the calls it is given
// (rectangles, outlines and texts of one colour batched, the U grid recorded once and
// placed on every page). Painted on a raster, its pages must show the picture the plain
// surface paints from the same calls in their order.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cairo_surface.hpp"
#include "velmora/diagram.hpp"
#include "velmora/exports/svg.hpp"

using namespace velmora;

namespace {

struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
};

Raster copyPixels(cairo_surface_t* image) {
  cairo_surface_flush(image);
  Raster r{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image), {}};
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      std::uint32_t word;
      std::memcpy(&word, data + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x), 4);
      r.pixels[static_cast<std::size_t>(y) * r.width + x] = word & 0xFFFFFF;
    }
  return r;
}

// Draws every page with `draw` on a raster of its size at `scale`, pages side by side.
template <typename Draw>
Raster paintPages(const std::vector<exports::RackPageLayout>& pages, double scale, Draw&& draw) {
  int width = 0, height = 0;
  for (const auto& page : pages) {
    width += static_cast<int>(page.width * scale) + 1;
    height = std::max(height, static_cast<int>(page.height * scale) + 1);
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(image);
  double left = 0;
  for (std::size_t r = 0; r < pages.size(); ++r) {
    cairo_save(cr);
    cairo_translate(cr, left, 0);
    cairo_scale(cr, scale, scale);
    draw(cr, r);
    cairo_restore(cr);
    left += static_cast<int>(pages[r].width * scale) + 1;
  }
  Raster out = copyPixels(image);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return out;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return most;
}

// Pixels of `a` with no pixel of about their colour at or next to their place in `b`:
// glyphs placed a pixel apart (positions rounded the other way) still match, a shape
// missing or covered does not.
std::size_t unmatched(const Raster& a, const Raster& b) {
  std::size_t count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t pixel = a.pixels[static_cast<std::size_t>(y) * a.width + x];
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height)
            found = channelDifference(pixel, b.pixels[static_cast<std::size_t>(ny) * b.width + nx]) <= 48;
        }
      count += !found;
    }
  return count;
}

Device device(std::string rack, std::string type, std::string name, int start, int end, std::string description = "") {
  return Device{.type = std::move(type), .name = std::move(name), .rack = std::move(rack), .start = start,
                .end = end, .description = std::move(description), .model = "M-1", .serial = "SN-1", .sourceRow = 0};
}

}  // namespace

TEST(CliPdfPage, BatchedPagesPaintThePlainSurfacesPicture) {
  // Adjacent devices of one type (their fills join one path), types alternating, tall
  // and 1 U devices, labels fitted, compressed and right to left, CJK and Latin runs in
  // one text, and racks of different legends on pages sharing one grid.
  std::vector<Device> devices;
  const char* const types[] = {"服务器", "网络设备", "存储设备"};
  for (int u = 1; u <= 40; u += 2)
    devices.push_back(device("机柜-A", types[u % 3 == 0 ? 1 : 0], "srv-" + std::to_string(u), u, u + 1,
                             u % 4 == 1 ? "说明" : ""));
  devices.push_back(device("机柜-B", "网络设备", std::string(60, 'W') + " 很长的名称用来测试压缩", 40, 40));
  devices.push_back(device("机柜-B", "存储设备", "שרת אחסון ראשי", 30, 35, "גיבוי"));
  devices.push_back(device("机柜-B", "PDU", "PDU Ä", 1, 1));
  devices.push_back(device("机柜-B", "服务器", "db-01 数据库", 2, 2));
  const DiagramData data = makeDiagramData(std::move(devices));
  for (const char* language : {"zh-CN", "en"}) {
    // At whole scales the edges of cells and outlines fall on pixel edges; at others, two
    // shapes meeting inside a pixel blend by their order there, which batching may change.
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(language) + " at scale " + std::to_string(scale));
      Settings settings = defaultSettings();
      settings.language = language;
      settings.descriptionMode = "inside";
      const auto pages = exports::planRackPages(data, settings);
      const auto groups = std::make_shared<cli::CairoGroups>();
      const Raster batched = paintPages(pages, scale, [&](cairo_t* cr, std::size_t r) {
        auto surface = cli::createCairoContextSurface(cr, groups);
        exports::drawRackPage(*surface, pages[r], data, data.racks[r], settings);
      });
      const Raster plain = paintPages(pages, scale, [&](cairo_t* cr, std::size_t r) {
        auto surface = cli::createCairoContextSurface(cr, nullptr, cli::Batching::off);
        exports::drawRackPage(*surface, pages[r], data, data.racks[r], settings);
      });
      EXPECT_EQ(groups->pictures.size(), 1u) << "one U grid shared by both pages";
      ASSERT_EQ(batched.pixels.size(), plain.pixels.size());
      // Edges where two shapes meet may blend a little differently and glyphs may land a
      // pixel apart; a shape missing, moved or painted in the wrong order changes areas.
      EXPECT_LT(unmatched(batched, plain), 20u);
      EXPECT_LT(unmatched(plain, batched), 20u);
    }
  }
}
