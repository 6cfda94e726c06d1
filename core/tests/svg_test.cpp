#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <string>

#include "diagram_test_support.hpp"
#include "recording_surface.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/svg.hpp"

using namespace velmora;
using namespace velmora::exports;
using velmora::testing::device;
using velmora::testing::DrawCall;
using velmora::testing::RecordingSurface;

namespace {

double measure(std::string_view text, const Font& font) { return RecordingSurface::widthOf(text, font.size); }

Settings settingsWith(int maxU, int perRow, bool stats, std::string language = "en") {
  Settings s = defaultSettings();
  s.maxU = maxU;
  s.perRow = perRow;
  s.showRackStats = stats;
  s.language = std::move(language);
  return s;
}

pugi::xml_document parse(const std::string& svg) {
  pugi::xml_document doc;
  const auto result = doc.load_buffer(svg.data(), svg.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  EXPECT_TRUE(result) << result.description() << " at " << result.offset;
  return doc;
}

double num(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_double(); }

DiagramData sample() {
  return makeDiagramData({
      device("R1", "服务器", "web-01", 40, 42, "R760", "SN1"),
      device("R1", "网络设备", "core switch with a very long name that must be fitted into the cell", 1, 1),
      device("R2", "Custom", "db", 3, 5),
      device("R3", "服务器", "x", 10, 10),
  });
}

}  // namespace

// Every drawing call of the PNG layout becomes one element in the same place, so the SVG
// and the PNG cannot drift apart.
TEST(SvgDiagram, DrawsEveryCallOfThePngLayout) {
  const DiagramData data = sample();
  const Settings settings = settingsWith(12, 2, true);
  RecordingSurface recorded;
  drawPngDiagram(recorded, planPngDiagram(data, settings), data, settings);

  const std::string svg = generateSvgDiagram(data, settings, measure);
  const auto doc = parse(svg);
  const auto root = doc.child("svg");
  const PngLayout layout = planPngDiagram(data, settings);
  EXPECT_EQ(num(root, "width"), layout.width);
  EXPECT_EQ(num(root, "height"), layout.height);
  EXPECT_EQ(std::string(root.child_value("title")), "Data Center Rack Diagram");

  std::size_t i = 0;
  for (const auto& node : root.children()) {
    if (node.type() != pugi::node_element) continue;  // line breaks between elements
    const std::string name = node.name();
    if (name == "title" || name == "style") continue;
    ASSERT_LT(i, recorded.calls.size());
    const DrawCall& call = recorded.calls[i++];
    SCOPED_TRACE(::testing::Message() << "element " << i << " <" << name << ">");
    switch (call.kind) {
      case DrawCall::fill:
        EXPECT_EQ(name, "rect");
        EXPECT_EQ(std::string(node.attribute("fill").value()), call.color);
        EXPECT_DOUBLE_EQ(num(node, "x"), call.x);
        EXPECT_DOUBLE_EQ(num(node, "y"), call.y);
        EXPECT_DOUBLE_EQ(num(node, "width"), call.width);
        EXPECT_DOUBLE_EQ(num(node, "height"), call.height);
        break;
      case DrawCall::stroke:
        EXPECT_EQ(std::string(node.attribute("fill").value()), "none");
        EXPECT_EQ(std::string(node.attribute("stroke").value()), call.color);
        EXPECT_DOUBLE_EQ(num(node, "x"), call.x);
        EXPECT_DOUBLE_EQ(num(node, "height"), call.height);
        EXPECT_DOUBLE_EQ(num(node, "stroke-width"), call.lineWidth);
        break;
      case DrawCall::label:
        EXPECT_EQ(name, "text");
        EXPECT_EQ(std::string(node.child_value()), call.text);
        EXPECT_DOUBLE_EQ(num(node, "x"), call.x);
        EXPECT_DOUBLE_EQ(num(node, "y"), call.y);
        EXPECT_NEAR(num(node, "font-size"), call.font.size, 0.0005);
        EXPECT_EQ(node.attribute("font-weight").empty(), !call.font.bold);
        EXPECT_EQ(std::string(node.attribute("text-anchor").as_string("start")),
                  call.align == TextAlign::center ? "middle" : "start");
        EXPECT_EQ(std::string(node.attribute("fill").value()), call.color);
        break;
    }
  }
  EXPECT_EQ(i, recorded.calls.size());
  // The long device name is fitted by size; the title's family list reaches the CJK faces.
  EXPECT_NE(svg.find("font-family:\"Microsoft YaHei\",\"PingFang SC\""), std::string::npos);
  EXPECT_NE(svg.find("\"Noto Sans CJK SC\""), std::string::npos);
  EXPECT_NE(svg.find("xml:space=\"preserve\""), std::string::npos);
}

TEST(SvgDiagram, HasNoPixelLimit) {
  // 26 racks of 42 U in rows of 5 are refused as one PNG; the SVG draws them all.
  std::vector<Device> devices;
  for (int r = 0; r < 26; ++r) devices.push_back(device("R" + std::to_string(r + 1), "服务器", "d", 1, 1));
  const DiagramData data = makeDiagramData(std::move(devices));
  const Settings settings = settingsWith(42, 5, true);
  EXPECT_THROW(planPngDiagram(data, settings), InputError);
  const auto doc = parse(generateSvgDiagram(data, settings, measure));
  EXPECT_EQ(num(doc.child("svg"), "height"), 8820);
  EXPECT_EQ(doc.select_nodes("//text[.='R26']").size(), 1u);
}

TEST(SvgDiagram, InvalidSettingsAreRefused) {
  Settings settings = settingsWith(42, 5, true);
  settings.maxU = 61;
  EXPECT_THROW(generateSvgDiagram(sample(), settings, measure), InputError);
  EXPECT_THROW(generateSvgRackPages(sample(), settings, measure), InputError);
}

// Texts and attribute values come from the user's cells and settings: markup characters
// are escaped, characters XML cannot carry are replaced, and the document still parses.
TEST(SvgDiagram, EscapesEveryText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<b>&\"x\"'y'", "<b>&\"x\"'y'"},
      {"bell\x07tab\tend", "bell\xEF\xBF\xBDtab\tend"},
      {"bad\xC3(utf8", "bad\xEF\xBF\xBD(utf8"},
      {"nonchar\xEF\xBF\xBE!", "nonchar\xEF\xBF\xBD!"},
      {"机柜 A ＆ B", "机柜 A ＆ B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const DiagramData data = makeDiagramData({device(c.in, c.in, c.in, 1, 2)});
    Settings settings = settingsWith(4, 1, true);
    const std::string svg = generateSvgDiagram(data, settings, measure);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    const auto doc = parse(svg);
    // The rack name (header) and the device name (label) read back as the escaped form.
    int found = 0;
    for (const auto& text : doc.select_nodes("//text"))
      if (c.out == text.node().child_value()) ++found;
    EXPECT_GE(found, 2) << svg.substr(0, 2000);
  }
  std::string escaped;
  appendXmlEscaped(escaped, "a<b>&\"'");
  EXPECT_EQ(escaped, "a&lt;b&gt;&amp;&quot;&#39;");
}

TEST(SvgDiagram, CompressesTextsStillWiderThanTheirLimit) {
  // A measurer that is not linear in the size: the fitted size still measures too wide,
  // so the label carries the width limit as its text length.
  const TextMeasurer stubborn = [](std::string_view text, const Font& font) {
    return RecordingSurface::widthOf(text, font.size) + 50;
  };
  const DiagramData data = makeDiagramData({device("R", "服务器", std::string(120, 'w'), 1, 1)});
  const auto doc = parse(generateSvgDiagram(data, settingsWith(2, 1, false), stubborn));
  const auto label = doc.select_node(pugi::xpath_query(("//text[.='" + std::string(120, 'w') + "']").c_str())).node();
  ASSERT_TRUE(label);
  EXPECT_EQ(num(label, "textLength"), 184);
  EXPECT_EQ(std::string(label.attribute("lengthAdjust").value()), "spacingAndGlyphs");
}

// One page per rack: the title, the rack's own summary, a legend of only its types, and
// the rack block as the diagram draws it.
TEST(SvgRackPages, OnePagePerRackWithItsOwnLegend) {
  const DiagramData data = sample();
  for (const bool stats : {true, false}) {
    SCOPED_TRACE(stats);
    const Settings settings = settingsWith(42, 5, stats);
    const auto pages = generateSvgRackPages(data, settings, measure);
    const auto layouts = planRackPages(data, settings);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(layouts[0].types, (std::vector<std::string>{"服务器", "网络设备"}));
    EXPECT_EQ(layouts[1].types, (std::vector<std::string>{"Custom"}));
    for (std::size_t r = 0; r < pages.size(); ++r) {
      EXPECT_EQ(pages[r].rfind("<svg ", 0), 0u);  // no XML declaration: fits in HTML too
      const auto doc = parse(pages[r]);
      const auto root = doc.child("svg");
      EXPECT_EQ(num(root, "width"), layouts[r].width);
      EXPECT_EQ(num(root, "height"), layouts[r].height);
      EXPECT_EQ(std::string(root.child_value("title")), data.racks[r].name);
      EXPECT_EQ(doc.select_nodes("//text[.='Data Center Rack Diagram']").size(), 1u);
      EXPECT_EQ(doc.select_nodes("//text[.='Equipment type legend']").size(), 1u);
      const std::string summary = data.racks[r].name + "  ·  " +
                                  std::to_string(data.racks[r].deviceIndexes.size()) + " devices · 42U";
      EXPECT_EQ(doc.select_nodes(pugi::xpath_query(("//text[.='" + summary + "']").c_str())).size(), stats ? 1u : 0u);
      // 42 U rows with their two numbers each.
      EXPECT_EQ(doc.select_nodes("//text[.='42']").size(), 2u);
      // Legend swatches: 248 × 24 fills, one per type of this rack.
      EXPECT_EQ(doc.select_nodes("//rect[@width='248'][@height='24']").size(), layouts[r].types.size());
    }
    // The legend of rack 1 holds its two types and not the custom one of rack 2.
    const auto first = parse(pages[0]);
    EXPECT_EQ(first.select_nodes("//text[.='Server']").size(), 1u);
    EXPECT_EQ(first.select_nodes("//text[.='Network Equipment']").size(), 1u);
    EXPECT_EQ(first.select_nodes("//text[.='Custom']").size(), 0u);
  }
}
