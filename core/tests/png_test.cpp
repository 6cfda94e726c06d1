#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "diagram_test_support.hpp"
#include "recording_surface.hpp"
#include "velmora/exports/png.hpp"

using namespace velmora;
using velmora::testing::device;
using namespace velmora::exports;
using velmora::testing::DrawCall;
using velmora::testing::RecordingSurface;

namespace {

// `racks` racks and `types` distinct types; device j sits in rack j mod racks at U (j div racks) + 1.
DiagramData spread(int racks, int types) {
  std::vector<Device> devices;
  const int count = std::max(racks, types);
  for (int j = 0; j < count; ++j) {
    const int u = j / racks + 1;
    devices.push_back(device("R" + std::to_string(j % racks + 1), "T" + std::to_string(j % types + 1),
                             "d" + std::to_string(j), u, u));
  }
  return makeDiagramData(std::move(devices));
}

Settings settingsWith(int maxU, int perRow, bool stats, std::string language = "zh-CN") {
  Settings s = defaultSettings();
  s.maxU = maxU;
  s.perRow = perRow;
  s.showRackStats = stats;
  s.language = language;
  return s;
}

std::vector<DrawCall> draw(const DiagramData& data, const Settings& settings) {
  RecordingSurface surface;
  drawPngDiagram(surface, planPngDiagram(data, settings), data, settings);
  return surface.calls;
}

const std::string tooLarge = "机柜图过大，无法生成单张 PNG。请减少机柜数量或每柜 U 数后重试。";

}  // namespace

TEST(PngDiagram, ImageSizeAndRefusal) {
  struct Case {
    int maxU, perRow;
    bool stats;
    int racks, types;
    int width, height;  // 0 × 0: refused as too large
  };
  const Case cases[] = {
      {1, 1, false, 1, 1, 312, 320},
      {42, 5, true, 1, 1, 1392, 32 + 188 + 30 + 56 + 32 * 42},
      {42, 5, true, 25, 5, 1392, 7386},
      {42, 5, true, 26, 5, 0, 0},       // sixth rack row: 17640 pixels high
      {42, 5, true, 25, 6, 1392, 7416}, // two legend rows
      {42, 10, true, 30, 10, 2742, 4518},
      {42, 10, true, 31, 10, 0, 0},     // 5484 × 11904 pixels: the area test
      {60, 1, false, 4, 1, 312, 8184},  // 16368 pixels high
      {60, 1, true, 4, 1, 0, 0},        // 16512 pixels high
      {60, 1, true, 3, 1, 312, 188 + 30 + 3 * 1976 + 2 * 34 + 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxU << "U perRow " << c.perRow << " racks " << c.racks << " types "
                                      << c.types << (c.stats ? " stats" : ""));
    const DiagramData data = spread(c.racks, c.types);
    const Settings settings = settingsWith(c.maxU, c.perRow, c.stats);
    bool created = false;
    auto factory = [&](int w, int h, double scale) -> std::unique_ptr<DrawingSurface> {
      created = true;
      EXPECT_EQ(w, c.width * 2);
      EXPECT_EQ(h, c.height * 2);
      EXPECT_EQ(scale, 2);
      return std::make_unique<RecordingSurface>(w, h, scale);
    };
    if (c.width == 0) {
      try {
        generatePngDiagram(data, settings, factory);
        ADD_FAILURE() << "not refused";
      } catch (const InputError& e) {
        EXPECT_EQ(e.issues(), std::vector<std::string>{tooLarge});
      }
      EXPECT_FALSE(created) << "the size is checked before a surface exists";
    } else {
      const PngLayout layout = planPngDiagram(data, settings);
      EXPECT_EQ(layout.width, c.width);
      EXPECT_EQ(layout.height, c.height);
      EXPECT_FALSE(generatePngDiagram(data, settings, factory).empty());
      EXPECT_TRUE(created);
    }
  }
}

TEST(PngDiagram, Failures) {
  const DiagramData data = spread(1, 1);
  // Invalid settings: the settings' issues, in the settings' language; nothing drawn.
  Settings bad = settingsWith(0, 11, true, "en");
  bool created = false;
  auto factory = [&](int, int, double) -> std::unique_ptr<DrawingSurface> {
    created = true;
    return std::make_unique<RecordingSurface>();
  };
  try {
    generatePngDiagram(data, bad, factory);
    ADD_FAILURE() << "invalid settings accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(e.issues(), validateSettings(bad));
    EXPECT_EQ(e.issues().size(), 2u);
  }
  EXPECT_FALSE(created);

  Settings en = settingsWith(42, 5, true, "en");
  try {
    generatePngDiagram(spread(26, 1), en, factory);
    ADD_FAILURE();
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "Diagram is too large for one PNG. Reduce the number of racks or rack capacity.");
  }

  // No surface, and an encoder that yields nothing: plain errors in the settings' language.
  auto none = [](int, int, double) -> std::unique_ptr<DrawingSurface> { return nullptr; };
  auto empty = [](int w, int h, double s) -> std::unique_ptr<DrawingSurface> {
    auto surface = std::make_unique<RecordingSurface>(w, h, s);
    surface->encoded.clear();
    return surface;
  };
  struct Case {
    SurfaceFactory factory;
    const char* language;
    const char* message;
  };
  const Case cases[] = {
      {none, "zh-CN", "当前环境无法创建图片画布。"},
      {none, "en", "Cannot create an image canvas in this environment."},
      {empty, "zh-CN", "PNG 编码失败。"},
      {empty, "en", "PNG encoding failed."},
  };
  for (const Case& c : cases) {
    try {
      generatePngDiagram(data, settingsWith(42, 5, true, c.language), c.factory);
      ADD_FAILURE() << c.message;
    } catch (const InputError&) {
      ADD_FAILURE() << "plain error expected: " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(PngDiagram, TextTruncation) {
  struct Case {
    const char* text;
    double maxWidth;
    const char* drawn;
  };
  // Size 10: a Latin character measures 6, a CJK one 10.
  const Case cases[] = {
      {"abcdefghij", 60, "abcdefghij"},  // fits exactly
      {"abcdefghij", 59, "abcdefgh\u2026"},
      {"abcdefghij", 40, "abcde\u2026"},
      {"W", 1, "W"},            // one character stays even when too wide
      {"ab", 1, "\u2026"},      // the ellipsis alone ends the loop
      {"机柜一二三四", 45, "机柜一\u2026"},
      {"ab\U0001F600\U0001F600", 23, "ab\u2026"},  // whole characters are removed
  };
  for (const Case& c : cases) {
    RecordingSurface surface;
    drawText(surface, c.text, 5, 7, c.maxWidth, {.color = "#000000", .size = 10});
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].text, c.drawn) << c.text << " in " << c.maxWidth;
    EXPECT_EQ(surface.calls[0].font.size, 10);
    EXPECT_FALSE(surface.calls[0].maxWidth.has_value());
  }
}

TEST(PngDiagram, TextFit) {
  RecordingSurface surface;
  drawText(surface, "abcdefghij", 0, 0, 100, {.color = "#000000", .size = 10, .fit = TextFit::fit});
  drawText(surface, "abcdefghij", 0, 0, 30, {.color = "#000000", .size = 10, .fit = TextFit::fit});
  ASSERT_EQ(surface.calls.size(), 2u);
  EXPECT_EQ(surface.calls[0].font.size, 10);
  EXPECT_FALSE(surface.calls[0].maxWidth);
  EXPECT_EQ(surface.calls[1].text, "abcdefghij");
  EXPECT_DOUBLE_EQ(surface.calls[1].font.size, 5);  // 10 × 30 ÷ 60
  EXPECT_EQ(surface.calls[1].maxWidth, 30);
}

TEST(PngDiagram, HeaderLegendAndRackPlacement) {
  // Two racks in a row of one, statistics on, English.
  auto data = makeDiagramData({device("A", "服务器", "web", 1, 1), device("B", "Voice", "pbx", 2, 2)});
  const auto calls = draw(data, settingsWith(2, 1, true, "en"));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, DrawCall::fill);
  EXPECT_EQ(calls[0].color, "#FFFFFF");
  EXPECT_EQ(calls[0].width, 312);

  auto find = [&](std::string_view text) {
    for (const auto& c : calls)
      if (c.kind == DrawCall::label && c.text == text) return c;
    ADD_FAILURE() << "no text " << text;
    return DrawCall{};
  };
  const DrawCall title = find("Data Center Rack Diagram");
  EXPECT_EQ(std::tie(title.x, title.y, title.font.bold, title.color),
            std::make_tuple(32.0, 51.0, true, std::string("#14233C")));
  // Too wide for W − 64 = 248 at size 27: drawn smaller, with the width limit passed on.
  EXPECT_NEAR(title.font.size, 27 * 248 / RecordingSurface::widthOf(title.text, 27), 1e-9);
  EXPECT_EQ(title.maxWidth, 248);
  const std::string summaryText = "2 racks  ·  2 devices  ·  2U per rack";
  const DrawCall summary = find(summaryText);
  EXPECT_EQ(std::tie(summary.x, summary.y, summary.font.bold), std::make_tuple(32.0, 89.0, false));
  EXPECT_NEAR(summary.font.size, 13 * 248 / RecordingSurface::widthOf(summaryText, 13), 1e-9);
  EXPECT_EQ(find("Equipment type legend").y, 132);
  // Legend: one row per type with perRow 1; the built-in type in the settings' language.
  const DrawCall server = find("Server");
  EXPECT_EQ(std::tie(server.x, server.y, server.align), std::make_tuple(156.0, 164.0, TextAlign::center));
  EXPECT_EQ(find("Voice").y, 194);
  // Racks: R0 = 188 + 30 × 2 legend rows; rack B one block (56 + 64) and a gap of 34 lower.
  const DrawCall a = find("A");
  EXPECT_EQ(std::tie(a.x, a.y), std::make_tuple(156.0, 248.0 + 15));
  EXPECT_EQ(find("B").y, 248 + 120 + 34 + 15);
  EXPECT_EQ(find("1 devices · 2U").y, 248 + 43);
}

TEST(PngDiagram, RackGridAndDevices) {
  // One rack of 4 U, statistics off: a 2 U device at U3–U4, U1–U2 free.
  auto data = makeDiagramData({device("R", "服务器", "db", 3, 4, "M", "S")});
  const auto calls = draw(data, settingsWith(4, 1, false));
  const double x = 32, t = 188 + 30 + 38;  // rack corner x, top of the U rows
  // Every U row: two U cells, a device cell, three outlines and the number on both sides.
  for (int u = 4; u >= 1; --u) {
    const double top = t + (4 - u) * 32;
    int seen = 0;
    for (const auto& c : calls) {
      if (c.kind == DrawCall::label && c.text == std::to_string(u)) {
        EXPECT_EQ(c.y, top + 16);
        EXPECT_TRUE(c.x == x + 13.5 || c.x == x + 234.5) << c.x;
        ++seen;
      }
      if (c.kind == DrawCall::fill && c.y == top && c.height == 32) {
        EXPECT_TRUE((c.x == x || c.x == x + 221) ? c.color == "#F1F5F9" : c.color == "#F8FAFC") << c.x;
      }
    }
    EXPECT_EQ(seen, 2) << u;
  }
  // The outline of a cell lies inside it.
  bool outline = false;
  for (const auto& c : calls)
    if (c.kind == DrawCall::stroke && c.x == x + 0.5 && c.y == t + 0.5)
      outline = c.width == 26 && c.height == 31 && c.color == "#D9E2EC" && c.lineWidth == 1;
  EXPECT_TRUE(outline);
  // The device comes after the whole grid and covers U4 and U3.
  std::size_t lastGrid = 0, deviceFill = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == DrawCall::fill && calls[i].color == "#F8FAFC") lastGrid = i;
    if (calls[i].kind == DrawCall::fill && calls[i].color == "#4F75DB" && calls[i].x == x + 27) deviceFill = i;
  }
  ASSERT_GT(deviceFill, lastGrid);
  EXPECT_EQ(std::tie(calls[deviceFill].y, calls[deviceFill].width, calls[deviceFill].height),
            std::make_tuple(t, 194.0, 64.0));
  EXPECT_EQ(calls[deviceFill + 1].kind, DrawCall::stroke);
  EXPECT_EQ(calls[deviceFill + 1].color, "#FFFFFF");
}

TEST(PngDiagram, RackGridIsOneGroup) {
  // Two racks of 4 U: each grid announced at the top of its U rows, 248 × 128; a surface
  // keeping groups gets the first rack's grid calls only, the devices of both.
  auto data = makeDiagramData({device("R1", "服务器", "a", 1, 1), device("R2", "服务器", "b", 4, 4)});
  const auto settings = settingsWith(4, 2, true);
  for (bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "keeping surface" : "plain surface");
    RecordingSurface surface;
    surface.keepsGroups = keeps;
    drawPngDiagram(surface, planPngDiagram(data, settings), data, settings);
    ASSERT_EQ(surface.groups.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      const auto& g = surface.groups[r];
      EXPECT_EQ(g.key, surface.groups[0].key);
      EXPECT_EQ(std::tie(g.x, g.y, g.width, g.height), std::make_tuple(32.0 + 270 * r, 188 + 30 + 56.0, 248.0, 128.0));
      EXPECT_EQ(g.drawn, r == 0 || !keeps);
      // A drawn group holds the U rows: 4 × (3 cells, 3 outlines, 2 numbers), all inside it.
      EXPECT_EQ(g.end - g.begin, g.drawn ? 32u : 0u);
      for (std::size_t i = g.begin; i < g.end; ++i) {
        const auto& c = surface.calls[i];
        EXPECT_TRUE(c.x >= g.x && c.x <= g.x + g.width && c.y >= g.y && c.y <= g.y + g.height) << i;
      }
    }
    // Each rack's device still follows its grid.
    EXPECT_EQ(surface.texts("a").size(), 1u);
    EXPECT_EQ(surface.texts("b").size(), 1u);
    EXPECT_EQ(surface.texts("4").size(), keeps ? 2u : 4u);
  }
}

TEST(PngDiagram, LabelLinePitchAndSize) {
  struct Case {
    int start, end;
    std::string description;
    double pitch, size;
  };
  const Case cases[] = {
      {1, 1, "desc", 28.0 / 3, 28.0 / 3 / 1.2},  // 1 U, three lines: about 9.33 and 7.78
      {1, 1, "", 14, 11},                       // 1 U, two lines
      {1, 2, "desc", 14, 11},                   // 2 U, three lines
  };
  for (const Case& c : cases) {
    auto data = makeDiagramData({device("R", "服务器", "name", c.start, c.end, "MOD", "", c.description)});
    const auto calls = draw(data, settingsWith(2, 1, false));
    std::vector<DrawCall> lines;
    for (const auto& call : calls)
      if (call.kind == DrawCall::label && call.color == "#FFFFFF" && call.x == 32 + 27 + 97 && call.y >= 256) lines.push_back(call);
    const std::size_t n = c.description.empty() ? 2 : 3;
    ASSERT_EQ(lines.size(), n);
    const double top = 188 + 30 + 38 + (2 - c.end) * 32.0;
    const double height = (c.end - c.start + 1) * 32.0;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(lines[i].y, top + height / 2 - (n - 1) * c.pitch / 2 + c.pitch * i);
      EXPECT_DOUBLE_EQ(lines[i].font.size, c.size);
      EXPECT_TRUE(lines[i].font.bold);
    }
    EXPECT_EQ(lines[0].text, "MOD");
    EXPECT_EQ(lines[1].text, "name");
  }
  // Description modes other than "inside" draw no description.
  for (const char* mode : {"hidden", "comment"}) {
    auto data = makeDiagramData({device("R", "服务器", "name", 1, 2, "", "", "secret")});
    Settings s = settingsWith(2, 1, false);
    s.descriptionMode = mode;
    RecordingSurface surface;
    drawPngDiagram(surface, planPngDiagram(data, s), data, s);
    EXPECT_TRUE(surface.texts("secret").empty()) << mode;
  }
}

TEST(PngDiagram, LongNamesFitOrTruncate) {
  const std::string longDevice(100, 'W');  // 100 × 0.6 × 11 = 660 wide
  const std::string longRack = "Rack-with-a-very-long-name-that-cannot-fit-the-header-bar-0123456789";
  auto data = makeDiagramData({device(longRack, "服务器", longDevice, 1, 2)});
  RecordingSurface surface;
  const Settings settings = settingsWith(2, 1, true);
  drawPngDiagram(surface, planPngDiagram(data, settings), data, settings);

  const auto name = surface.texts(longDevice);
  ASSERT_EQ(name.size(), 1u);  // drawn in full, never cut
  EXPECT_NEAR(name[0].font.size, 11.0 * 184 / 660, 1e-9);
  EXPECT_EQ(name[0].maxWidth, 184);

  bool cut = false;
  for (const auto& c : surface.calls) {
    if (c.kind != DrawCall::label || c.y != 188 + 30 + 15) continue;
    cut = true;
    EXPECT_TRUE(c.text.ends_with("\u2026")) << c.text;
    EXPECT_TRUE(longRack.starts_with(c.text.substr(0, c.text.size() - 3)));
    EXPECT_LE(RecordingSurface::widthOf(c.text, 14), 236);
    EXPECT_GT(RecordingSurface::widthOf(c.text, 14) + 14 * 0.6, 236);  // one character more would not fit
  }
  EXPECT_TRUE(cut);
}

TEST(PngDiagram, CssFont) {
  EXPECT_EQ(cssFont({.size = 13, .bold = false}), "400 13px \"Microsoft YaHei\", \"PingFang SC\", sans-serif");
  EXPECT_EQ(cssFont({.size = 7.5, .bold = true}), "700 7.5px \"Microsoft YaHei\", \"PingFang SC\", sans-serif");
}
