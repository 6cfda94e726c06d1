// The WordprocessingML document model and writer: sections of paragraphs and tables,
// serialised as a .docx package (entries compressed with DEFLATE).
//
// Units are those of the format: lengths in twentieths of a point (twips, "dxa"), font
// sizes in half-points, border widths in eighths of a point; colours are six hexadecimal
// digits without "#".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::docx {

struct RunFonts {
  std::string ascii, highAnsi, eastAsia, complexScript;
  // The same font in all four slots.
  static RunFonts all(const std::string& name) { return RunFonts{name, name, name, name}; }
  bool operator==(const RunFonts&) const = default;
};

struct Run {
  std::string text;  // line feeds become line breaks, tabs become tab characters
  RunFonts fonts;    // empty slots are not written
  std::uint32_t size = 0;  // half-points; 0 = not set
  bool bold = false;
  std::string color;  // "1B2C47"; empty = not set
};

enum class ParagraphAlignment : std::uint8_t { None, Left, Center, Right, Both };
enum class LineRule : std::uint8_t { Auto, Exact, AtLeast };

struct Paragraph {
  ParagraphAlignment alignment = ParagraphAlignment::None;
  std::optional<std::uint32_t> spacingBefore, spacingAfter;  // twips
  std::optional<std::uint32_t> line;  // line spacing: twips for Exact/AtLeast, 240ths for Auto
  LineRule lineRule = LineRule::Auto;
  std::vector<Run> runs;
};

struct BorderLine {
  std::string style = "single";
  std::uint32_t size = 4;  // eighths of a point
  std::string color;       // empty = "auto"
};

struct CellBorders {
  std::optional<BorderLine> top, bottom, left, right;
  static CellBorders all(const BorderLine& b) { return CellBorders{b, b, b, b}; }
};

struct CellMargins {
  std::uint32_t top = 0, bottom = 0, left = 0, right = 0;  // twips
};

enum class VerticalMerge : std::uint8_t { None, Restart, Continue };
enum class CellVerticalAlignment : std::uint8_t { None, Top, Center, Bottom };

struct TableCell {
  std::uint32_t width = 0;     // twips (dxa); 0 = not set
  std::uint32_t gridSpan = 1;  // grid columns spanned
  std::string shading;         // fill colour; empty = none
  CellBorders borders;
  std::optional<CellMargins> margins;
  CellVerticalAlignment verticalAlignment = CellVerticalAlignment::None;
  VerticalMerge verticalMerge = VerticalMerge::None;
  std::vector<Paragraph> paragraphs;  // an empty list is written as one empty paragraph
};

enum class HeightRule : std::uint8_t { Auto, AtLeast, Exact };

struct TableRow {
  bool cantSplit = false;
  std::uint32_t height = 0;  // twips; 0 = not set
  HeightRule heightRule = HeightRule::AtLeast;
  std::vector<TableCell> cells;
};

struct Table {
  std::uint32_t width = 0;  // twips (dxa); 0 = automatic
  bool fixedLayout = false;
  std::vector<std::uint32_t> grid;  // grid column widths, twips
  std::vector<TableRow> rows;
};

using Block = std::variant<Paragraph, Table>;

enum class SectionType : std::uint8_t { Default, NextPage, Continuous, EvenPage, OddPage };

struct PageMargins {
  std::uint32_t top = 1440, bottom = 1440, left = 1440, right = 1440;
  std::uint32_t header = 720, footer = 720, gutter = 0;
};

struct Section {
  std::uint32_t pageWidth = 11906;   // A4 portrait
  std::uint32_t pageHeight = 16838;
  bool landscape = false;
  PageMargins margins;
  SectionType type = SectionType::Default;
  std::vector<Block> blocks;
};

struct Document {
  std::vector<Section> sections;
  DocumentProperties properties;  // creator, title, creation time
};

// Serialises the document as a .docx package.
std::vector<std::uint8_t> writeDocument(const Document& document);

}  // namespace velmora::ooxml::docx
