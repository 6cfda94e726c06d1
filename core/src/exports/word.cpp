// The Word document, built as a document model and written by the WordprocessingML writer.
#include "velmora/exports/word.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "velmora/colors.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora::exports {

namespace docx = ooxml::docx;

namespace {

const std::string fontName = "Microsoft YaHei";
// The three columns add up to the table: 500 + 9000 + 500.
constexpr std::uint32_t tableWidth = 10000;
constexpr std::uint32_t uColumn = 500;
constexpr std::uint32_t deviceColumn = 9000;
constexpr std::uint32_t headerRowHeight = 280;

// A type colour as the document writes it: six upper-case hexadecimal digits.
std::string docColor(std::string_view hash) {
  // Drops the leading "#", so "#64748b" becomes "64748B". On an empty string substr throws
  // std::out_of_range, so a colour must have at least its first character.
  std::string out(hash.substr(1));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

docx::Run run(std::string text, std::uint32_t size, bool bold, std::string color) {
  docx::Run r;
  r.text = std::move(text);
  r.fonts = docx::RunFonts::all(fontName);
  r.size = size;
  r.bold = bold;
  r.color = std::move(color);
  return r;
}

docx::Paragraph buildCellParagraph(std::string text, const std::string& color, std::uint32_t size, bool bold,
                                   std::optional<std::uint32_t> lineHeight = std::nullopt) {
  docx::Paragraph p;
  p.alignment = docx::ParagraphAlignment::Center;
  p.spacingBefore = 0;
  p.spacingAfter = 0;
  p.lineRule = docx::LineRule::Exact;
  // An exact line does not grow with its text, so its height follows the size: 20 gives 240, while
  // 10 would give 120 and is raised to 160. A caller's own lineHeight is used as it is, even below
  // 160.
  p.line = lineHeight ? *lineHeight : std::max<std::uint32_t>(160, size * 12);
  p.runs.push_back(run(std::move(text), size, bold, color));
  return p;
}

docx::CellBorders cellBorders() {
  return docx::CellBorders::all(docx::BorderLine{.style = "single", .size = 4, .color = "D9E2EC"});
}

struct CellOptions {
  std::string textColor;
  std::uint32_t size;
  bool bold;
  std::optional<std::uint32_t> lineHeight;
  docx::VerticalMerge merge = docx::VerticalMerge::None;
};

// A cell whose text is split at line breaks, one paragraph per piece.
docx::TableCell buildCell(const std::vector<std::string>& pieces, std::uint32_t width, const std::string& fill,
                          const CellOptions& options) {
  docx::TableCell cell;
  cell.width = width;
  cell.shading = fill;
  cell.borders = cellBorders();
  cell.margins = docx::CellMargins{.top = 0, .bottom = 0, .left = 25, .right = 25};
  cell.verticalAlignment = docx::CellVerticalAlignment::Center;
  cell.verticalMerge = options.merge;
  for (const std::string& piece : pieces)
    cell.paragraphs.push_back(buildCellParagraph(piece, options.textColor, options.size, options.bold, options.lineHeight));
  // WordprocessingML requires a paragraph in every table cell, so a cell without pieces still gets
  // an empty one.
  if (pieces.empty())
    cell.paragraphs.push_back(buildCellParagraph("", options.textColor, options.size, options.bold, options.lineHeight));
  return cell;
}

// Splits at line feeds and drops a carriage return at the end of a piece: "a\r\nb\n" gives "a",
// "b" and "". Empty text gives one empty piece, so the result is never empty.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string piece(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    out.push_back(std::move(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

docx::TableCell uCell(int u) {
  return buildCell({std::to_string(u)}, uColumn, "F1F5F9", {.textColor = "64748B", .size = 14, .bold = false, .lineHeight = {}});
}

// Builds a title row across the three columns, then one row for each U from maxU down to 1, with
// the U number on both sides. A device of several U is a vertical merge: its top row starts the
// merge and holds the label, and the rows below continue it in the same column.
docx::Table buildRackTable(const DiagramData& data, const Rack& rack, int maxU, const Settings& settings) {
  docx::Table table;
  table.width = tableWidth;
  table.fixedLayout = true;
  table.grid = {uColumn, deviceColumn, uColumn};

  docx::TableRow header;
  header.cantSplit = true;
  header.height = headerRowHeight;
  header.heightRule = docx::HeightRule::AtLeast;
  docx::TableCell title;
  title.width = tableWidth;
  title.gridSpan = 3;
  title.shading = "1B2C47";
  title.borders = cellBorders();
  title.verticalAlignment = docx::CellVerticalAlignment::Center;
  title.paragraphs.push_back(buildCellParagraph(rack.name, "FFFFFF", 20, true));
  header.cells.push_back(std::move(title));
  table.rows.push_back(std::move(header));

  const std::uint32_t rowHeight = wordRowHeight(maxU);
  // The rack's devices are ordered by end U from high to low, so one pass down the rack
  // meets each device at its top row first.
  for (int u = maxU; u >= 1; --u) {
    const Device* device = nullptr;
    for (const Device& d : data.devicesOf(rack)) {
      // Both ends belong to the device. The first match wins, so the devices of a rack must not
      // overlap.
      if (d.start <= u && u <= d.end) {
        device = &d;
        break;
      }
    }
    docx::TableRow row;
    row.cantSplit = true;
    row.height = rowHeight;
    row.heightRule = docx::HeightRule::AtLeast;
    row.cells.push_back(uCell(u));
    // A device on U10 to U12 has span 3: row 12 restarts the merge, rows 11 and 10 continue it.
    // The label is written only where u equals end, so end must lie within 1 to maxU.
    if (device && u == device->end) {
      const auto lines = deviceLabelLines(*device, settings);
      const int span = device->end - device->start + 1;
      const std::uint32_t size = wordLabelSize(lines, rowHeight, span);
      std::vector<std::string> pieces;
      for (const auto& line : lines)
        for (auto& piece : splitLines(line)) pieces.push_back(std::move(piece));
      // The line height of size * 12 matches the height bound in wordLabelSize; the minimum of 160
      // in buildCellParagraph would make small lines taller than that bound allows for.
      row.cells.push_back(buildCell(pieces, deviceColumn, docColor(resolveTypeColor(device->type, settings.colors)),
                                    {.textColor = "FFFFFF", .size = size, .bold = true, .lineHeight = size * 12,
                                     .merge = span > 1 ? docx::VerticalMerge::Restart : docx::VerticalMerge::None}));
    } else if (device) {
      // A continued cell shows no text of its own in Word; it is given the same fill as the
      // device's top cell.
      row.cells.push_back(buildCell({""}, deviceColumn, docColor(resolveTypeColor(device->type, settings.colors)),
                                    {.textColor = "FFFFFF", .size = 15, .bold = true, .lineHeight = 180,
                                     .merge = docx::VerticalMerge::Continue}));
    } else {
      row.cells.push_back(buildCell({""}, deviceColumn, "F8FAFC",
                                    {.textColor = "1B2940", .size = 15, .bold = false, .lineHeight = 180}));
    }
    row.cells.push_back(uCell(u));
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace

// Shares 10800 among the rows, at most 250 each: 42 U would give 257 and is held at 250, 48 U
// gives 225. A maxU below 1 counts as 1, which avoids a division by zero.
std::uint32_t wordRowHeight(int maxU) {
  return std::min<std::uint32_t>(250, static_cast<std::uint32_t>(10800 / std::max(1, maxU)));
}

// Takes the smallest of 15, a height bound and a width bound, but never less than 1. Two short
// lines on one row of 250 give (250 - 4) / (2 * 12) = 10, so the size is 10.
std::uint32_t wordLabelSize(const std::vector<std::string>& lines, std::uint32_t rowHeight, int span) {
  // Weights in tenths, so that the bound floor(880 ÷ W) is computed exactly.
  long long widest = 10;
  for (const std::string& line : lines) {
    long long weight = 0;
    // Widths are estimates: a code point above U+00FF counts as 10 tenths, any other as 6, so
    // "AB服务器" weighs 2 * 6 + 3 * 10 = 42.
    for (char32_t cp : text::decode(line)) weight += cp > 0xFF ? 10 : 6;
    widest = std::max(widest, weight);
  }
  const long long n = std::max<long long>(1, static_cast<long long>(lines.size()));
  const long long height = static_cast<long long>(rowHeight) * span - 4;
  // Integer division would turn -3 / 12 into 0, which is not the floor, so a negative height gets
  // -1; the final maximum lifts either to 1.
  const long long byHeight = height >= 0 ? height / (n * 12) : -1;  // floor for a non-negative height
  // widest starts at 10, so this never divides by zero. 60 full-width characters weigh 600 and
  // allow 14.
  const long long byWidth = 8800 / widest;
  return static_cast<std::uint32_t>(std::max<long long>(1, std::min({15LL, byHeight, byWidth})));
}

docx::Document buildWordDocument(const DiagramData& data, const Settings& settings) {
  auto issues = validateSettings(settings);
  if (!issues.empty()) throw InputError(std::move(issues));
  const std::string_view language = settings.languageCode();
  const int maxU = settings.capacity();
  const bool stats = isRackStatsShown(settings);
  const std::string title = translate("机房机柜图", language);

  docx::Document document;
  for (std::size_t r = 0; r < data.racks.size(); ++r) {
    const Rack& rack = data.racks[r];
    docx::Section section;
    section.pageWidth = 11906;
    section.pageHeight = 16838;
    section.landscape = false;
    section.margins.top = 500;
    section.margins.bottom = 500;
    // The side margins leave 11906 - 2 * 900 = 10106, just enough for the table's 10000.
    section.margins.left = 900;
    section.margins.right = 900;
    // Each section holds one rack, and NextPage starts every later rack on a new page; the first
    // needs no break.
    section.type = r == 0 ? docx::SectionType::Default : docx::SectionType::NextPage;

    docx::Paragraph heading;
    heading.spacingAfter = 70;
    heading.runs.push_back(run(title, 28, true, "000000"));
    section.blocks.emplace_back(std::move(heading));

    if (stats) {
      docx::Paragraph summary;
      summary.spacingAfter = 100;
      summary.runs.push_back(run(rack.name + "  \u00b7  " +
                                     translate("{n} 台设备 · {u}U", language,
                                               {{"n", static_cast<long long>(rack.deviceIndexes.size())}, {"u", maxU}}),
                                 18, false, "64748B"));
      section.blocks.emplace_back(std::move(summary));
    }

    section.blocks.emplace_back(buildRackTable(data, rack, maxU, settings));

    docx::Paragraph legend;
    legend.spacingBefore = 120;
    std::vector<std::string_view> seen;
    for (const Device& device : data.devicesOf(rack)) {
      // Each type gets one legend entry, in the order in which the rack's devices first show it.
      if (std::find(seen.begin(), seen.end(), device.type) != seen.end()) continue;
      seen.push_back(device.type);
      legend.runs.push_back(run("\u25a0 " + localizeType(device.type, language) + "    ", 16, false,
                                docColor(resolveTypeColor(device.type, settings.colors))));
    }
    section.blocks.emplace_back(std::move(legend));
    document.sections.push_back(std::move(section));
  }
  document.properties.creator = translate("Velmora", language);
  document.properties.title = title;
  return document;
}

std::vector<std::uint8_t> generateWordDocument(const DiagramData& data, const Settings& settings) {
  return docx::writeDocument(buildWordDocument(data, settings));
}

}  // namespace velmora::exports
