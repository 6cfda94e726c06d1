// The PNG of `velmora export --format png`: the file the core's encoder writes decodes to
// exactly the pixels of the file Cairo's own PNG writer wrote for the same drawing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cairo_surface.hpp"
#include "velmora/diagram.hpp"
#include "velmora/exports/png.hpp"

using namespace velmora;

namespace {

struct Reading {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reading*>(closure);
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The decoded image as rows of 0xAARRGGBB words (Cairo's reader, alpha forced for RGB).
std::vector<std::uint32_t> decode(const std::vector<std::uint8_t>& png, int& width, int& height) {
  Reading reading{&png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readBytes, &reading);
  std::vector<std::uint32_t> pixels;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const bool opaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(image);
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      std::memcpy(&pixels[static_cast<std::size_t>(y) * width], data + static_cast<std::size_t>(y) * stride,
                  static_cast<std::size_t>(width) * 4);
      if (opaque)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] |= 0xFF000000u;
    }
  }
  cairo_surface_destroy(image);
  return pixels;
}

Device device(std::string rack, std::string type, std::string name, int start, int end, std::string description = "") {
  return Device{.type = std::move(type), .name = std::move(name), .rack = std::move(rack), .start = start,
                .end = end, .description = std::move(description), .model = "M-1", .serial = "SN-1", .sourceRow = 0};
}

DiagramData racks(int count) {
  std::vector<Device> devices;
  const char* const types[] = {"服务器", "网络设备", "存储设备", "安全设备", "PDU"};
  for (int r = 0; r < count; ++r)
    for (int j = 0; j < 12; ++j)
      devices.push_back(device("机柜-" + std::to_string(r + 1), types[(r + j) % 5], "设备 " + std::to_string(j) + " 很长的名称用来测试缩放",
                               3 * j + 1, 3 * j + 1 + j % 3, j % 2 ? "说明文字" : ""));
  return makeDiagramData(std::move(devices));
}

}  // namespace

TEST(CliPng, CoreEncoderDecodesToCairosPixels) {
  struct Case {
    const char* name;
    int racks;
    const char* language;
    bool stats;
  };
  const Case cases[] = {{"one rack, zh-CN", 1, "zh-CN", true}, {"seven racks, en, no stats", 7, "en", false},
                        {"25 racks (the largest image)", 25, "zh-TW", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings = defaultSettings();
    settings.language = c.language;
    settings.showRackStats = c.stats;
    settings.descriptionMode = "inside";
    const DiagramData data = racks(c.racks);
    const auto ours = exports::generatePngDiagram(data, settings, cli::createCairoSurface);
    const auto cairos = exports::generatePngDiagram(data, settings, cli::createCairoReferenceSurface);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto a = decode(ours, w1, h1);
    const auto b = decode(cairos, w2, h2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_TRUE(a == b) << "decoded pixels differ";
  }
}
