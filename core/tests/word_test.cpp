#include <gtest/gtest.h>

#include "diagram_test_support.hpp"
#include "velmora/exports/word.hpp"

using namespace velmora;
using velmora::testing::device;
using namespace velmora::exports;
namespace docx = velmora::ooxml::docx;

namespace {

Settings settingsWith(int maxU, bool stats = true, std::string language = "zh-CN") {
  Settings s = defaultSettings();
  s.maxU = maxU;
  s.showRackStats = stats;
  s.language = language;
  return s;
}

const docx::Table& tableOf(const docx::Section& section) {
  for (const auto& block : section.blocks)
    if (const auto* t = std::get_if<docx::Table>(&block)) return *t;
  throw std::runtime_error("no table");
}

std::vector<const docx::Paragraph*> paragraphsOf(const docx::Section& section) {
  std::vector<const docx::Paragraph*> out;
  for (const auto& block : section.blocks)
    if (const auto* p = std::get_if<docx::Paragraph>(&block)) out.push_back(p);
  return out;
}

// The device cell of the row of U.
const docx::TableCell& deviceCell(const docx::Table& table, int maxU, int u) {
  return table.rows.at(static_cast<std::size_t>(1 + maxU - u)).cells.at(1);
}

std::string cellText(const docx::TableCell& cell) {
  std::string out;
  for (const auto& p : cell.paragraphs) {
    if (!out.empty()) out += "|";
    for (const auto& r : p.runs) out += r.text;
  }
  return out;
}

}  // namespace

TEST(WordDocument, RowHeights) {
  const std::pair<int, std::uint32_t> cases[] = {{1, 250}, {42, 250}, {43, 250}, {44, 245}, {45, 240}, {48, 225}, {60, 180}};
  for (auto [maxU, height] : cases) {
    EXPECT_EQ(wordRowHeight(maxU), height) << maxU;
    auto data = makeDiagramData({device("R", "服务器", "a", 1, 1)});
    const auto doc = buildWordDocument(data, settingsWith(maxU));
    const auto& table = tableOf(doc.sections.at(0));
    ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(maxU + 1));
    EXPECT_EQ(table.rows[0].height, 280u);
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
      EXPECT_EQ(table.rows[i].height, height);
      EXPECT_EQ(table.rows[i].heightRule, docx::HeightRule::AtLeast);
      EXPECT_TRUE(table.rows[i].cantSplit);
    }
  }
}

TEST(WordDocument, LabelSizes) {
  struct Case {
    std::vector<std::string> lines;
    int span;
    std::uint32_t size;
  };
  const std::string latin100(100, 'a');
  std::string cjk80;
  for (int i = 0; i < 80; ++i) cjk80 += "机";
  const Case cases[] = {
      {{"model", "name", "desc"}, 1, 6},
      {{"model", "name"}, 1, 10},
      {{"name"}, 1, 15},
      {{"model", "name", "desc"}, 2, 13},
      {{latin100}, 4, 14},
      {{cjk80}, 4, 11},
      {{std::string(1467, 'a')}, 4, 1},  // floor(880 ÷ 880.2) = 0, raised to 1
  };
  for (const Case& c : cases) EXPECT_EQ(wordLabelSize(c.lines, 250, c.span), c.size) << c.lines[0].size();
  // The height bound keeps the lines' total height within the cell: n × L × 12 ≤ R × k − 4.
  for (std::uint32_t r : {180u, 225u, 245u, 250u})
    for (int n = 1; n <= 3; ++n) {
      const std::uint32_t size = wordLabelSize(std::vector<std::string>(static_cast<std::size_t>(n), "x"), r, 1);
      EXPECT_LE(n * size * 12, r - 4) << r << " " << n;
    }
}

TEST(WordDocument, SectionsTitleSummaryAndLegend) {
  Settings s = settingsWith(42, true, "en");
  s.addCustomType({"Voice", "#ab12cd"});
  s.setColor("Voice", "#ab12cd");
  auto data = makeDiagramData({device("A", "Voice", "pbx", 5, 5), device("B", "服务器", "web", 1, 1),
                               device("A", "服务器", "db", 20, 21), device("C", "Server", "x", 2, 2),
                               device("A", "Voice", "pbx2", 1, 1)});
  const auto doc = buildWordDocument(data, s);
  ASSERT_EQ(doc.sections.size(), 3u);
  EXPECT_EQ(doc.sections[0].type, docx::SectionType::Default);
  EXPECT_EQ(doc.sections[1].type, docx::SectionType::NextPage);
  EXPECT_EQ(doc.sections[2].type, docx::SectionType::NextPage);
  for (const auto& section : doc.sections) {
    EXPECT_EQ(std::tie(section.pageWidth, section.pageHeight, section.landscape), std::make_tuple(11906u, 16838u, false));
    EXPECT_EQ(std::tie(section.margins.top, section.margins.bottom, section.margins.left, section.margins.right),
              std::make_tuple(500u, 500u, 900u, 900u));
  }
  EXPECT_EQ(doc.properties.title, "Data Center Rack Diagram");
  EXPECT_EQ(doc.properties.creator, "Velmora");

  const auto paragraphs = paragraphsOf(doc.sections[0]);
  ASSERT_EQ(paragraphs.size(), 3u);  // title, summary, legend
  const docx::Run& title = paragraphs[0]->runs.at(0);
  EXPECT_EQ(std::tie(title.text, title.size, title.bold, title.color),
            std::make_tuple(std::string("Data Center Rack Diagram"), 28u, true, std::string("000000")));
  EXPECT_EQ(title.fonts, docx::RunFonts::all("Microsoft YaHei"));
  EXPECT_EQ(paragraphs[0]->spacingAfter, 70u);
  EXPECT_EQ(paragraphs[0]->alignment, docx::ParagraphAlignment::None);
  EXPECT_FALSE(paragraphs[0]->line);
  const docx::Run& summary = paragraphs[1]->runs.at(0);
  EXPECT_EQ(summary.text, "A  ·  3 devices · 42U");
  EXPECT_EQ(std::tie(summary.size, summary.bold, summary.color), std::make_tuple(18u, false, std::string("64748B")));
  EXPECT_EQ(paragraphs[1]->spacingAfter, 100u);
  // Legend of rack A: types in the order met from the top of the rack down, custom colour in upper case.
  ASSERT_EQ(paragraphs[2]->runs.size(), 2u);
  EXPECT_EQ(paragraphs[2]->spacingBefore, 120u);
  EXPECT_EQ(paragraphs[2]->runs[0].text, "■ Server    ");
  EXPECT_EQ(paragraphs[2]->runs[0].color, "4F75DB");
  EXPECT_EQ(paragraphs[2]->runs[1].text, "■ Voice    ");
  EXPECT_EQ(paragraphs[2]->runs[1].color, "AB12CD");
  EXPECT_EQ(paragraphs[2]->runs[1].size, 16u);
  // Rack C holds only "Server" (typed in English): one legend entry.
  EXPECT_EQ(paragraphsOf(doc.sections[2]).back()->runs.size(), 1u);

  // Statistics off: no summary; the rack's name only in the header row.
  const auto plain = buildWordDocument(data, settingsWith(42, false));
  const auto plainParagraphs = paragraphsOf(plain.sections[0]);
  ASSERT_EQ(plainParagraphs.size(), 2u);
  EXPECT_EQ(plainParagraphs[0]->runs[0].text, "机房机柜图");
  const auto& header = tableOf(plain.sections[0]).rows[0].cells.at(0);
  EXPECT_EQ(cellText(header), "A");
  EXPECT_EQ(std::tie(header.gridSpan, header.width, header.shading), std::make_tuple(3u, 10000u, std::string("1B2C47")));
  EXPECT_FALSE(header.margins);
  EXPECT_EQ(header.paragraphs[0].line, 240u);
  EXPECT_EQ(header.paragraphs[0].lineRule, docx::LineRule::Exact);
}

TEST(WordDocument, RackTableCellsAndMerges) {
  auto data = makeDiagramData({device("R", "服务器", "web", 10, 12, "Dell", "SN1", "note"),
                               device("R", "网络设备", "sw", 3, 3)});
  const auto doc = buildWordDocument(data, settingsWith(42));
  const auto& table = tableOf(doc.sections[0]);
  EXPECT_EQ(table.width, 10000u);
  EXPECT_TRUE(table.fixedLayout);
  EXPECT_EQ(table.grid, (std::vector<std::uint32_t>{500, 9000, 500}));

  const auto& top = deviceCell(table, 42, 12);
  EXPECT_EQ(top.verticalMerge, docx::VerticalMerge::Restart);
  EXPECT_EQ(top.shading, "4F75DB");
  EXPECT_EQ(cellText(top), "Dell SN1|web|note");
  const std::uint32_t size = wordLabelSize({"Dell SN1", "web", "note"}, 250, 3);
  EXPECT_EQ(size, 15u);
  for (const auto& p : top.paragraphs) {
    EXPECT_EQ(std::tie(p.line, p.lineRule, p.alignment),
              std::make_tuple(std::optional<std::uint32_t>(size * 12), docx::LineRule::Exact, docx::ParagraphAlignment::Center));
    EXPECT_EQ(std::tie(p.runs[0].size, p.runs[0].bold, p.runs[0].color), std::make_tuple(size, true, std::string("FFFFFF")));
  }
  for (int u : {11, 10}) {
    const auto& inside = deviceCell(table, 42, u);
    EXPECT_EQ(inside.verticalMerge, docx::VerticalMerge::Continue) << u;
    EXPECT_EQ(inside.shading, "4F75DB");
    EXPECT_EQ(cellText(inside), "");
    EXPECT_EQ(inside.paragraphs.at(0).line, 180u);
    EXPECT_EQ(inside.paragraphs[0].runs.at(0).size, 15u);
  }
  for (int u : {12, 11, 10, 1}) {
    const auto& row = table.rows.at(static_cast<std::size_t>(1 + 42 - u));
    ASSERT_EQ(row.cells.size(), 3u);
    for (const auto* side : {&row.cells[0], &row.cells[2]}) {
      EXPECT_EQ(cellText(*side), std::to_string(u));
      EXPECT_EQ(std::tie(side->width, side->shading), std::make_tuple(500u, std::string("F1F5F9")));
      EXPECT_EQ(side->paragraphs[0].line, 168u);
      EXPECT_EQ(std::tie(side->paragraphs[0].runs[0].size, side->paragraphs[0].runs[0].color),
                std::make_tuple(14u, std::string("64748B")));
    }
  }
  // A 1 U device: label and fill, no merge. A free U: the empty-cell fill.
  const auto& single = deviceCell(table, 42, 3);
  EXPECT_EQ(single.verticalMerge, docx::VerticalMerge::None);
  EXPECT_EQ(single.shading, "16A6A2");
  EXPECT_EQ(cellText(single), "sw");
  const auto& free = deviceCell(table, 42, 4);
  EXPECT_EQ(std::tie(free.verticalMerge, free.shading), std::make_tuple(docx::VerticalMerge::None, std::string("F8FAFC")));
  EXPECT_EQ(free.paragraphs[0].runs[0].color, "1B2940");
  EXPECT_FALSE(free.paragraphs[0].runs[0].bold);
  EXPECT_EQ(std::tie(free.margins->left, free.margins->right, free.margins->top), std::make_tuple(25u, 25u, 0u));
  EXPECT_EQ(free.borders.top->color, "D9E2EC");
  EXPECT_EQ(free.verticalAlignment, docx::CellVerticalAlignment::Center);

  // Descriptions only in the "inside" mode.
  for (const char* mode : {"hidden", "comment"}) {
    Settings s = settingsWith(42);
    s.descriptionMode = mode;
    EXPECT_EQ(cellText(deviceCell(tableOf(buildWordDocument(data, s).sections[0]), 42, 12)), "Dell SN1|web") << mode;
  }
}

TEST(WordDocument, InvalidSettingsAndPackage) {
  auto data = makeDiagramData({device("R", "服务器", "web", 1, 1)});
  Settings bad = settingsWith(42);
  bad.descriptionMode = "outside";
  try {
    generateWordDocument(data, bad);
    ADD_FAILURE();
  } catch (const InputError& e) {
    EXPECT_EQ(e.issues(), std::vector<std::string>{"设备说明显示方式无效。"});
  }
  const auto bytes = generateWordDocument(data, settingsWith(42));
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 'P');
  EXPECT_EQ(bytes[1], 'K');
}
