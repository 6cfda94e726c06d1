// Cell values, cell references and cell styles of the in-memory worksheet model.
//
// The spreadsheet reader delivers these shapes and the spreadsheet writer accepts them;
// the device-list code looks at values only through them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::ooxml {

// Limits of a worksheet (1-based row and column numbers).
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

// ---------------------------------------------------------------------------------------
// Value shapes

// An error value such as "#N/A", "#DIV/0!" or "#REF!" (the code exactly as stored).
struct ErrorValue {
  std::string code;
  bool operator==(const ErrorValue&) const = default;
};

// A date or time: the serial number of the 1900 date system (days since 1899-12-30,
// fractions are the time of day). Workbooks in the 1904 system are converted on reading.
struct DateValue {
  double serial = 0;
  bool operator==(const DateValue&) const = default;
};

// One run of a rich text. Phonetic (ruby) runs are never part of the text.
struct TextRun {
  std::string text;
  bool operator==(const TextRun&) const = default;
};

struct RichText {
  std::vector<TextRun> runs;
  bool operator==(const RichText&) const = default;
};

// A cell with a hyperlink: the text the cell displays and the link's target. For an
// external link the target is the address; for a link into the workbook it is "#"
// followed by the location ("#Sheet2!A1"). For a cell that holds a formula, the displayed
// text is the text form of the formula's cached result.
struct Hyperlink {
  std::string text;
  std::string target;
  bool operator==(const Hyperlink&) const = default;
};

// The cached result of a formula: none, text, number, boolean, date or error value.
using FormulaResult = std::variant<std::monostate, std::string, double, bool, DateValue, ErrorValue>;

// A formula (without the leading "=") with its cached result, if the file holds one.
struct Formula {
  std::string expression;
  FormulaResult result;
  bool operator==(const Formula&) const = default;
};

// A cell's value. std::monostate is "no value"; std::string is plain text (shared,
// inline or formula-typed strings all arrive as text); double is a number; bool a
// boolean. Construct with an explicit type (CellValue{std::string("x")}, CellValue{1.0},
// CellValue{true}) or one of the helpers below.
using CellValue = std::variant<std::monostate, std::string, double, bool, DateValue, ErrorValue,
                               RichText, Hyperlink, Formula>;

inline CellValue textValue(std::string text) { return CellValue{std::in_place_type<std::string>, std::move(text)}; }
inline CellValue numberValue(double number) { return CellValue{std::in_place_type<double>, number}; }
inline CellValue booleanValue(bool b) { return CellValue{std::in_place_type<bool>, b}; }

inline bool hasValue(const CellValue& v) { return !std::holds_alternative<std::monostate>(v); }

// ---------------------------------------------------------------------------------------
// References

// A cell position, 1-based.
struct CellPosition {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  bool operator==(const CellPosition&) const = default;
};

// A rectangular range, 1-based and inclusive; first <= last in both directions.
struct CellRange {
  std::uint32_t firstRow = 0;
  std::uint32_t firstColumn = 0;
  std::uint32_t lastRow = 0;
  std::uint32_t lastColumn = 0;
  bool contains(std::uint32_t row, std::uint32_t column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
  bool operator==(const CellRange&) const = default;
};

// "A" for 1, "Z" for 26, "AA" for 27, ... "XFD" for 16384.
std::string columnName(std::uint32_t column);
// "B3" for row 3, column 2.
std::string cellReference(std::uint32_t row, std::uint32_t column);
// "A1:C3"; a one-cell range gives "A1".
std::string rangeReference(const CellRange& range);
// Parses "B3" (an optional "$" before the column and the row is accepted); no value for
// anything else or a position beyond the worksheet limits.
std::optional<CellPosition> parseCellReference(std::string_view text);
// Parses "A1:C3" or a single "B2"; the corners may come in any order.
std::optional<CellRange> parseRangeReference(std::string_view text);

// ---------------------------------------------------------------------------------------
// Styles. Colours are ARGB texts of eight upper-case hexadecimal digits ("FF1B2C47");
// an empty text means "not set".

enum class Underline : std::uint8_t { None, Single, Double };

struct Font {
  std::string name = "Calibri";
  double size = 11;  // points; fractional sizes are kept as they are
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  std::string color;
  bool operator==(const Font&) const = default;
};

// A solid pattern fill with the given foreground colour; empty = no fill.
struct Fill {
  std::string solidColor;
  bool operator==(const Fill&) const = default;
};

enum class BorderStyle : std::uint8_t { None, Thin, Medium, Thick, Dashed, Dotted, Double };

struct BorderSide {
  BorderStyle style = BorderStyle::None;
  std::string color;
  bool operator==(const BorderSide&) const = default;
};

struct Border {
  BorderSide left, right, top, bottom;
  bool operator==(const Border&) const = default;
  // The same style and colour on all four edges.
  static Border all(BorderStyle style, std::string color) {
    BorderSide s{style, std::move(color)};
    return Border{s, s, s, s};
  }
};

enum class HorizontalAlignment : std::uint8_t { General, Left, Center, Right, Fill, Justify };
enum class VerticalAlignment : std::uint8_t { Bottom, Top, Center, Justify };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::General;
  VerticalAlignment vertical = VerticalAlignment::Bottom;
  bool wrapText = false;
  bool operator==(const Alignment&) const = default;
};

// A cell's full format. numberFormat is a format code: "" is General, "@" is Text,
// anything else a custom code ("yyyy-mm-dd", "0.00", ...).
struct CellStyle {
  Font font;
  Fill fill;
  Border border;
  Alignment alignment;
  std::string numberFormat;
  bool operator==(const CellStyle&) const = default;
};

}  // namespace velmora::ooxml
