/*
 * Checks the HTML text that buildPreviewMarkup returns for a rack diagram. The markup tests build
 * diagram data from device rows, pair it with settings from settingsWith, and look for exact
 * pieces of the result; one compares a complete fragment. Settings start from fresh defaults, so
 * no test depends on another. Numbers are compared as text, so a change in how a double is written
 * fails here even when the layout stays the same.
 */
#include <gtest/gtest.h>

#include "diagram_test_support.hpp"
#include "velmora/preview.hpp"

using namespace velmora;
using velmora::testing::device;

namespace {

// The language decides which wording the markup holds, so the tests that expect Chinese text rely
// on the zh-CN default.
Settings settingsWith(int maxU, int perRow, std::string language = "zh-CN") {
  Settings s = defaultSettings();
  s.maxU = maxU;
  s.perRow = perRow;
  s.language = language;
  return s;
}

int count(const std::string& haystack, std::string_view needle) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count separately.
  for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(PreviewMarkup, EscapeHtml) {
  EXPECT_EQ(escapeHtml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  // An entity already in the text gets no special treatment: its ampersand is escaped again, so
  // the reader sees what was typed.
  EXPECT_EQ(escapeHtml("机柜 &amp;"), "机柜 &amp;amp;");
  EXPECT_EQ(escapeHtml(""), "");
}

TEST(PreviewMarkup, WholeFragmentOfOneRack) {
  auto data = makeDiagramData({device("R1", "服务器", "web-01", 1, 1, "Dell", "SN9")});
  // Units count from the bottom but CSS offsets from the top, so U1 of 42 lies 41/42 = 97.619…%
  // down and is 1/42 = 2.380…% high.
  const std::string expected =
      "<div class=\"preview-toolbar\"><span>1 个机柜 · 1 台设备</span><span>每柜 42U</span></div>"
      "<div class=\"rack-grid\" style=\"--per-row:1;width:130px\">"
      "<div class=\"rack-card\"><div class=\"rack-title\" title=\"R1\">R1</div>"
      "<div class=\"rack-summary\">1 台设备 · 42U</div>"
      "<div class=\"rack-frame\"><div class=\"u-axis\"><span>42U</span><span>21U</span><span>1U</span></div>"
      "<div class=\"rack-slots\" style=\"--max-u:42\">"
      "<div class=\"device-segment\" style=\"top:97.61904761904762%;height:2.380952380952381%;"
      "background:#4F75DB;font-size:1.2732919254658384px\" title=\"web-01 · 服务器 · U1–U1 · Dell · SN9\">"
      "<div class=\"device-label\"><span>Dell SN9</span><span>web-01</span></div></div>"
      "</div><div class=\"u-axis u-axis-right\"><span>42U</span><span>21U</span><span>1U</span></div>"
      "</div></div></div>"
      "<div class=\"preview-legend\"><span><i style=\"background:#4F75DB\"></i>服务器</span></div>";
  EXPECT_EQ(buildPreviewMarkup(data, settingsWith(42, 1)), expected);
}

TEST(PreviewMarkup, SegmentNumbers) {
  struct Case {
    int maxU, start, end;
    std::string model, description;  // lines: model, name, description
    const char* style;
  };
  // The offset is (maxU - end) / maxU: U40–U42 of 42 gives 0% and a height of 3/42 = 7.142…%,
  // while U1 of 60 gives 59/60 and 1/60. The font size shrinks with the segment's height and is
  // 8px for a device filling the rack.
  const Case cases[] = {
      {42, 1, 42, "M", "D", "top:0%;height:100%;background:#4F75DB;font-size:8px"},
      {42, 40, 42, "M", "", "top:0%;height:7.142857142857142%;background:#4F75DB;font-size:7.2981366459627335px"},
      {60, 1, 1, "M", "D", "top:98.33333333333333%;height:1.6666666666666667%;background:#4F75DB;"
                           "font-size:0.24637681159420283px"},
  };
  for (const Case& c : cases) {
    auto data = makeDiagramData({device("R", "服务器", "n", c.start, c.end, c.model, "", c.description)});
    const std::string html = buildPreviewMarkup(data, settingsWith(c.maxU, 5));
    EXPECT_NE(html.find(std::string("style=\"") + c.style + "\""), std::string::npos) << html;
  }
}

TEST(PreviewMarkup, GridAxesAndStatistics) {
  auto data = makeDiagramData({device("A", "服务器", "a", 1, 1), device("B", "Voice", "b", 2, 3)});
  Settings s = settingsWith(45, 5, "en");
  std::string html = buildPreviewMarkup(data, s);
  // The width follows perRow, not the two racks present: one card takes 130px and each further one
  // 144px, so 5 give 130 + 4 × 144 = 706 and 10 give 1426.
  EXPECT_NE(html.find("style=\"--per-row:5;width:706px\""), std::string::npos);
  // Two racks with an axis on both sides make four. The middle label is half the capacity rounded
  // up: 45 gives 23.
  EXPECT_EQ(count(html, "<span>45U</span><span>23U</span><span>1U</span>"), 4);
  EXPECT_NE(html.find("<span>2 racks · 2 devices</span><span>45U per rack</span>"), std::string::npos);
  EXPECT_EQ(count(html, "<div class=\"rack-summary\">1 devices · 45U</div>"), 2);
  EXPECT_NE(html.find("<i style=\"background:#4F75DB\"></i>Server</span>"), std::string::npos);

  s.showRackStats = false;
  html = buildPreviewMarkup(data, s);
  EXPECT_EQ(count(html, "rack-summary"), 0);

  s = settingsWith(1, 10);
  html = buildPreviewMarkup(makeDiagramData({device("A", "服务器", "a", 1, 1)}), s);
  // With a capacity of 1 the three labels coincide, and all three are still written.
  EXPECT_EQ(count(html, "<span>1U</span><span>1U</span><span>1U</span>"), 2);
  EXPECT_NE(html.find("width:1426px"), std::string::npos);
}

TEST(PreviewMarkup, DescriptionModesAndHoverText) {
  auto data = makeDiagramData({device("R", "Voice", "pbx", 3, 4, "", "", "a<b>")});
  struct Case {
    const char* mode;
    bool inLabel, inHover;
  };
  // "comment" keeps the description out of the label but leaves it in the hover text; "hidden"
  // drops it from both.
  for (const Case& c : {Case{"inside", true, true}, Case{"comment", false, true}, Case{"hidden", false, false}}) {
    Settings s = settingsWith(42, 5);
    s.descriptionMode = c.mode;
    const std::string html = buildPreviewMarkup(data, s);
    // No model or serial: no empty separators in the hover text.
    const std::string hover = c.inHover ? "title=\"pbx · Voice · U3–U4 · a&lt;b&gt;\"" : "title=\"pbx · Voice · U3–U4\"";
    EXPECT_NE(html.find(hover), std::string::npos) << c.mode << html;
    EXPECT_EQ(html.find("<span>a&lt;b&gt;</span>") != std::string::npos, c.inLabel) << c.mode;
    EXPECT_EQ(html.find("a<b>"), std::string::npos);
  }
}

TEST(PreviewMarkup, UserTextsAreEscaped) {
  auto data = makeDiagramData({device("<b>", "<i>&'\"", "x\"y", 1, 1, "m<", "s>")});
  const std::string html = buildPreviewMarkup(data, settingsWith(42, 5));
  EXPECT_NE(html.find("<div class=\"rack-title\" title=\"&lt;b&gt;\">&lt;b&gt;</div>"), std::string::npos);
  EXPECT_NE(html.find("<span>m&lt; s&gt;</span><span>x&quot;y</span>"), std::string::npos);
  EXPECT_NE(html.find("title=\"x&quot;y · &lt;i&gt;&amp;&#39;&quot; · U1–U1 · m&lt; · s&gt;\""), std::string::npos);
  // A type without a built-in translation appears in the legend under its own text, so it needs
  // escaping there too.
  EXPECT_NE(html.find("</i>&lt;i&gt;&amp;&#39;&quot;</span>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}
