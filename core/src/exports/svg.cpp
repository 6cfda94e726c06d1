// The SVG surface, the whole diagram as SVG, and the rack pages of the printed outputs.
#include "velmora/exports/svg.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "velmora/colors.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/i18n.hpp"

namespace velmora::exports {

namespace {

void appendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Length of the well-formed UTF-8 sequence at s[i] (0 when malformed), and its code point.
std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t length = 0;
  // C0 and C1 could only start overlong forms of ASCII, so beginning at C2 leaves two-byte
  // sequences with no overlong check to make below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // Tested before any continuation byte is read, so a sequence cut off by the end of the text
  // counts as malformed and nothing past the end is touched.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

// Appends text so that it can stand in element content and in a quoted attribute alike. Bytes that
// are not UTF-8 and characters XML does not admit become U+FFFD, since a single one of them would
// leave the document ill-formed.
void appendXmlEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') appendReplacement(out);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = sequenceAt(text, i, cp);
    // Only this one byte is skipped, so reading resumes at the next possible start: E2 82 41 gives
    // two replacements and then "A".
    if (length == 0) {
      appendReplacement(out);
      ++i;
      continue;
    }
    // Well-formed as UTF-8, yet XML 1.0 does not allow these two code points.
    if (cp == 0xFFFE || cp == 0xFFFF) appendReplacement(out);
    else out.append(text.substr(i, length));
    i += length;
  }
}

SvgSurface::SvgSurface(double width, double height, TextMeasurer measure, std::string_view title)
    : measure_(std::move(measure)) {
  out_.reserve(1 << 16);
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  attribute("width", width);
  attribute("height", height);
  out_ += " viewBox=\"0 0 ";
  number(width);
  out_ += ' ';
  number(height);
  // Scaled into a box of another shape (a printed page), it keeps its proportions and
  // stays at the top; texts keep their spaces ("  ·  " in the summary line).
  out_ += "\" preserveAspectRatio=\"xMidYMin meet\" xml:space=\"preserve\">\n<title>";
  appendXmlEscaped(out_, title);
  out_ += "</title>\n<style>text{font-family:";
  out_ += svgFontFamilies;
  out_ += ";dominant-baseline:central}</style>\n";
}

void SvgSurface::number(double value) {
  // Coordinates are whole or halves almost everywhere; fitted font sizes and compressed
  // text widths keep three decimals, well below what any renderer resolves.
  char buffer[32];
  const double rounded = std::round(value * 1000) / 1000;
  const long long whole = std::llround(rounded * 1000);
  long long integral = whole / 1000;
  long long fraction = whole % 1000;
  if (fraction < 0) fraction = -fraction;
  // For -0.25 the integral part is 0 and loses the sign, so it is written here; for -1.5 to_chars
  // writes it with the -1.
  if (whole < 0 && integral == 0) out_ += '-';
  auto end = std::to_chars(buffer, buffer + sizeof buffer, integral).ptr;
  out_.append(buffer, end);
  if (fraction != 0) {
    char digits[4] = {static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                      static_cast<char>('0' + fraction % 10), 0};
    // 12.05 has the fraction 50, padded to "050" and cut to "05"; a fraction other than 0 leaves
    // at least one digit.
    int length = 3;
    while (length > 0 && digits[length - 1] == '0') --length;
    out_ += '.';
    out_.append(digits, static_cast<std::size_t>(length));
  }
}

void SvgSurface::attribute(std::string_view name, double value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  number(value);
  out_ += '"';
}

void SvgSurface::colorAttribute(std::string_view name, std::string_view color) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  appendXmlEscaped(out_, color);
  out_ += '"';
}

// Elements are painted in document order, so a later call covers an earlier one where they
// overlap.
void SvgSurface::fillRect(double x, double y, double width, double height, std::string_view color) {
  out_ += "<rect";
  attribute("x", x);
  attribute("y", y);
  attribute("width", width);
  attribute("height", height);
  colorAttribute("fill", color);
  out_ += "/>\n";
}

void SvgSurface::strokeRect(double x, double y, double width, double height, std::string_view color,
                            double lineWidth) {
  out_ += "<rect";
  attribute("x", x);
  attribute("y", y);
  attribute("width", width);
  attribute("height", height);
  out_ += " fill=\"none\"";
  colorAttribute("stroke", color);
  attribute("stroke-width", lineWidth);
  out_ += "/>\n";
}

// The central baseline set in the constructor's style makes y the vertical middle of the text. For
// TextAlign::center x is the middle; any other alignment leaves the SVG default, x as the start.
void SvgSurface::fillText(std::string_view text, double x, double y, const Font& font, TextAlign align,
                          std::string_view color, std::optional<double> maxWidth) {
  out_ += "<text";
  attribute("x", x);
  attribute("y", y);
  attribute("font-size", font.size);
  if (font.bold) out_ += " font-weight=\"700\"";
  if (align == TextAlign::center) out_ += " text-anchor=\"middle\"";
  colorAttribute("fill", color);
  // A text still wider than its limit is compressed to it, as the canvas does.
  if (maxWidth && measureText(text, font) > *maxWidth) {
    // Set only when the text is too wide, because textLength would also stretch a shorter text to
    // that width.
    attribute("textLength", *maxWidth);
    out_ += " lengthAdjust=\"spacingAndGlyphs\"";
  }
  out_ += '>';
  appendXmlEscaped(out_, text);
  out_ += "</text>\n";
}

// Widths are remembered for the life of the surface, so the measurer runs once for each weight,
// size and text.
double SvgSurface::measureText(std::string_view text, const Font& font) {
  std::string key;
  key.reserve(text.size() + 24);
  key += font.bold ? 'b' : 'r';
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(std::llround(font.size * 1e6))).ptr;
  key.append(buffer, end);
  // Ends the size's digits: without it, size 1 with the text "0" and size 10 with an empty text
  // would both give "r10000000".
  key += '\0';
  key += text;
  auto it = measured_.find(key);
  if (it != measured_.end()) return it->second;
  const double width = measure_(text, font);
  measured_.emplace(std::move(key), width);
  return width;
}

std::string SvgSurface::finish() {
  out_ += "</svg>\n";
  // The buffer is moved out, so the surface must not be drawn on after this.
  return std::move(out_);
}

std::string generateSvgDiagram(const DiagramData& data, const Settings& settings, const TextMeasurer& measure) {
  const PngLayout layout = layoutDiagram(data, settings);
  SvgSurface surface(layout.width, layout.height, measure, translate("机房机柜图", settings.languageCode()));
  drawPngDiagram(surface, layout, data, settings);
  return surface.finish();
}

// ── Rack pages ───────────────────────────────────────────────────────────────────────

namespace {

// Page constants (layout units), in the diagram's own measures: two legend columns wide,
// texts and swatches at the diagram's sizes.
constexpr int pageWidth = 2 * 248 + 22;
constexpr double swatchWidth = 248;
constexpr double swatchHeight = 24;
constexpr double legendPitch = 30;
constexpr int legendColumns = 2;

}  // namespace

// Plans one page for each rack, in the order of data.racks; generateSvgRackPages pairs pages and
// racks by index, so no rack may be skipped here. The diagram's layout supplies the height of the
// rack block.
std::vector<RackPageLayout> planRackPages(const DiagramData& data, const Settings& settings) {
  const PngLayout diagram = layoutDiagram(data, settings);  // validates the settings
  const bool stats = isRackStatsShown(settings);
  std::vector<RackPageLayout> pages;
  pages.reserve(data.racks.size());
  for (const Rack& rack : data.racks) {
    RackPageLayout page;
    for (const Device& device : data.devicesOf(rack))
      if (std::find(page.types.begin(), page.types.end(), device.type) == page.types.end())
        page.types.push_back(device.type);
    // Title at 19, summary at 57, legend heading 43 below the last text line.
    page.summaryY = 57;
    page.legendHeadingY = stats ? 100 : 62;
    page.legendTop = page.legendHeadingY + 20;
    // Rounds up, so 3 types take (3 + 1) / 2 = 2 rows; a rack without devices still keeps the
    // space of one row.
    const auto rows = std::max<std::size_t>(1, (page.types.size() + legendColumns - 1) / legendColumns);
    page.rackTop = page.legendTop + legendPitch * static_cast<double>(rows) + 12;
    page.rackX = (pageWidth - 248) / 2.0;
    page.width = pageWidth;
    page.height = static_cast<int>(std::ceil(page.rackTop)) + diagram.blockHeight;
    pages.push_back(std::move(page));
  }
  return pages;
}

// The page must come from planRackPages for this rack and these settings: positions are taken as
// planned, and the room for the summary depends on the same isRackStatsShown answer.
void drawRackPage(DrawingSurface& surface, const RackPageLayout& page, const DiagramData& data, const Rack& rack,
                  const Settings& settings) {
  const std::string_view language = settings.languageCode();
  surface.fillRect(0, 0, page.width, page.height, "#FFFFFF");
  drawText(surface, translate("机房机柜图", language), 0, 19, page.width,
           {.color = "#14233C", .size = 27, .bold = true, .fit = TextFit::fit});
  if (isRackStatsShown(settings)) {
    std::string summary = rack.name;
    summary += "  ·  ";
    summary += translate("{n} 台设备 · {u}U", language,
                         {{"n", static_cast<long long>(rack.deviceIndexes.size())}, {"u", settings.capacity()}});
    drawText(surface, summary, 0, page.summaryY, page.width, {.color = "#64748B", .size = 13, .fit = TextFit::fit});
  }
  drawText(surface, translate("设备类型图例", language), 0, page.legendHeadingY, page.width,
           {.color = "#233858", .size = 14, .bold = true});
  for (std::size_t g = 0; g < page.types.size(); ++g) {
    // Fills row by row: g = 3 is column 1 of row 1, so x is 270 and y is legendTop + 30.
    const double x = (swatchWidth + 22) * static_cast<double>(g % legendColumns);
    const double y = page.legendTop + legendPitch * static_cast<double>(g / legendColumns);
    surface.fillRect(x, y, swatchWidth, swatchHeight, resolveTypeColor(page.types[g], settings.colors));
    // x + 124 and y + 12 are the centre of the swatch, half of 248 and of 24.
    drawText(surface, localizeType(page.types[g], language), x + 124, y + 12, 240,
             {.color = "#FFFFFF", .size = 11, .bold = true, .align = TextAlign::center});
  }
  drawRackBlock(surface, data, rack, page.rackX, page.rackTop, settings);
}

std::vector<std::string> generateSvgRackPages(const DiagramData& data, const Settings& settings,
                                              const TextMeasurer& measure) {
  const std::vector<RackPageLayout> pages = planRackPages(data, settings);
  std::vector<std::string> out;
  out.reserve(pages.size());
  for (std::size_t r = 0; r < pages.size(); ++r) {
    // Each page needs its own surface, as finish() empties it; measured widths are therefore not
    // shared between pages.
    SvgSurface surface(pages[r].width, pages[r].height, measure, data.racks[r].name);
    drawRackPage(surface, pages[r], data, data.racks[r], settings);
    out.push_back(surface.finish());
  }
  return out;
}

}  // namespace velmora::exports
