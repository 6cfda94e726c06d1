// The in-memory workbook model shared by the spreadsheet reader and writer.
//
// A Worksheet holds sparse rows of cells (value + style), merged ranges, notes and the
// sheet-level settings the writer needs. The same model comes out of readWorkbook and
// goes into writeWorkbook, so a sheet built in memory is read by exactly the code that
// reads imported files.
//
// Rows and columns are numbered from 1. Read accessors apply the merged-cell rule: a
// position covered by a merged range reads the value of the range's top-left cell.
// Merged ranges that overlap a range met before them (by first row) are ignored by the
// read accessors and not written. The read accessors build lookup caches on first use,
// so one sheet must not be read from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velmora/ooxml/cell.hpp"

namespace velmora::ooxml {

namespace detail {
struct WorksheetAccess;
}

enum class SheetVisibility : std::uint8_t { Visible, Hidden, VeryHidden };

// One cell held by the sheet. A cell may exist with only a style (no value).
struct Cell {
  std::uint32_t column = 0;
  std::uint32_t style = 0;  // index into the sheet's style table; 0 is the default style
  CellValue value;
};

// A row record. A row exists in the sheet even with no cells (it may carry only a height
// or a style).
struct Row {
  std::uint32_t index = 0;
  double height = 0;  // points; 0 = default height
  bool hidden = false;
  std::vector<Cell> cells;  // sorted by column, no duplicates
};

// A cell of a row as the read accessors deliver it: its column and its value (the value
// of the merged range's top-left cell for covered cells). The pointer stays valid until
// the sheet is changed.
struct RowCell {
  std::uint32_t column = 0;
  const CellValue* value = nullptr;
};

struct Column {
  double width = 0;          // character units; 0 = default width
  std::uint32_t style = 0;   // the column's format (e.g. text "@"); 0 = none
  bool hidden = false;
};

enum class Orientation : std::uint8_t { Default, Portrait, Landscape };

struct PageSetup {
  std::uint32_t paperSize = 0;  // 0 = not set; 9 = A4
  Orientation orientation = Orientation::Default;
  bool fitToPage = false;
  std::uint32_t fitToWidth = 1;   // pages wide; 0 = as many as needed
  std::uint32_t fitToHeight = 1;  // pages tall; 0 = as many as needed
};

// A cell note (comment). The writer emits the comments part and its legacy drawing.
struct Note {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::string text;
  std::string author;  // empty = the workbook's creator
};

class Worksheet {
 public:
  Worksheet();
  explicit Worksheet(std::string name);
  Worksheet(const Worksheet&);
  Worksheet(Worksheet&&) noexcept;
  Worksheet& operator=(const Worksheet&);
  Worksheet& operator=(Worksheet&&) noexcept;
  ~Worksheet();

  // ---- identity
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  SheetVisibility visibility() const { return visibility_; }
  void setVisibility(SheetVisibility v) { visibility_ = v; }

  // ---- read API (merged-cell rule applied)

  // The number of the last row the sheet holds: the last row with a row record (with or
  // without cells) or reached by a merged range. 0 for an empty sheet.
  std::uint32_t rowCount() const;

  // The cells of a row that have a value, in column order, covered cells included with
  // the value of their range's top-left cell.
  std::vector<RowCell> cellsWithValue(std::uint32_t row) const;
  // Calls fn for the same cells in the same order; fn returns false to stop.
  void forEachValue(std::uint32_t row, const std::function<bool(std::uint32_t column, const CellValue&)>& fn) const;

  // The value at a position; "no value" for a cell the sheet does not hold. A covered
  // cell gives the value of its range's top-left cell.
  const CellValue& valueAt(std::uint32_t row, std::uint32_t column) const;

  // The last-cell position of a row: the largest column that holds a cell (with a value
  // or only a style) or is covered by a merged range; 0 when there is none.
  std::uint32_t lastCellColumn(std::uint32_t row) const;

  // The column count: the largest last-cell position among the rows that hold at least
  // one value (covered cells count with their range's value).
  std::uint32_t columnCount() const;

  // The merged ranges in the order they were added or read.
  const std::vector<CellRange>& mergedRanges() const { return merges_; }
  // The merged range covering a position, if any.
  std::optional<CellRange> mergedRangeAt(std::uint32_t row, std::uint32_t column) const;

  // ---- raw access (no merged-cell rule): what the file holds

  const std::vector<Row>& rows() const { return rows_; }
  const Row* findRow(std::uint32_t row) const;
  const Cell* findCell(std::uint32_t row, std::uint32_t column) const;

  // ---- in-memory build API (positions outside the sheet throw std::out_of_range)

  // Sets a cell's value, creating the row and cell as needed; the style stays.
  void setValue(std::uint32_t row, std::uint32_t column, CellValue value);
  // Sets a cell's style, creating the row and cell as needed; the value stays.
  void setStyle(std::uint32_t row, std::uint32_t column, const CellStyle& style);
  void setStyleId(std::uint32_t row, std::uint32_t column, std::uint32_t styleId);
  // Value and style together.
  void setCell(std::uint32_t row, std::uint32_t column, CellValue value, const CellStyle& style);
  // Makes sure a row record exists (an empty row still counts in rowCount).
  Row& markRow(std::uint32_t row);
  void setRowHeight(std::uint32_t row, double points);
  // Adds a merged range (kept as given; a range of a single cell is ignored, a reversed
  // or out-of-sheet one throws std::out_of_range).
  void merge(const CellRange& range);
  void merge(std::uint32_t firstRow, std::uint32_t firstColumn, std::uint32_t lastRow, std::uint32_t lastColumn) {
    merge(CellRange{firstRow, firstColumn, lastRow, lastColumn});
  }
  void setColumnWidth(std::uint32_t column, double width);
  void setColumnStyle(std::uint32_t column, const CellStyle& style);
  void setNote(std::uint32_t row, std::uint32_t column, std::string text, std::string author = {});

  // ---- style table (per sheet, de-duplicated; index 0 is the default style)
  std::uint32_t addStyle(const CellStyle& style);
  const CellStyle& style(std::uint32_t id) const;
  const std::vector<CellStyle>& styles() const { return styles_; }
  // The style of the cell at a position (the default style when the sheet has no cell there).
  const CellStyle& styleAt(std::uint32_t row, std::uint32_t column) const;

  // ---- sheet settings used by the writer
  const std::map<std::uint32_t, Column>& columns() const { return columns_; }
  const std::vector<Note>& notes() const { return notes_; }

  bool showGridLines() const { return showGridLines_; }
  void setShowGridLines(bool show) { showGridLines_ = show; }
  // Rows frozen at the top (a pane below row N) and columns frozen at the left.
  std::uint32_t frozenRows() const { return frozenRows_; }
  std::uint32_t frozenColumns() const { return frozenColumns_; }
  void freeze(std::uint32_t rows, std::uint32_t columns = 0) {
    frozenRows_ = rows;
    frozenColumns_ = columns;
  }
  const PageSetup& pageSetup() const { return pageSetup_; }
  void setPageSetup(const PageSetup& setup) { pageSetup_ = setup; }
  const std::optional<CellRange>& printArea() const { return printArea_; }
  void setPrintArea(std::optional<CellRange> range) { printArea_ = range; }
  const std::optional<CellRange>& autoFilter() const { return autoFilter_; }
  void setAutoFilter(std::optional<CellRange> range) { autoFilter_ = range; }

 private:
  struct MergeIndex;
  template <class F>
  void visitValues(std::uint32_t row, F&& fn) const;
  Cell& cellAt(std::uint32_t row, std::uint32_t column);
  const MergeIndex& mergeIndex() const;
  void invalidate();

  std::string name_;
  SheetVisibility visibility_ = SheetVisibility::Visible;
  std::vector<Row> rows_;
  std::vector<CellRange> merges_;
  std::vector<CellStyle> styles_;
  std::map<std::uint32_t, Column> columns_;
  std::vector<Note> notes_;
  std::unordered_map<std::uint64_t, std::size_t> noteIndex_;  // (row << 32 | column) -> note
  bool showGridLines_ = true;
  std::uint32_t frozenRows_ = 0, frozenColumns_ = 0;
  PageSetup pageSetup_;
  std::optional<CellRange> printArea_, autoFilter_;
  // Lazily built lookup structures (rebuilt after a change); a copy starts without them.
  struct Lookups {
    std::unique_ptr<MergeIndex> mergeIndex;
    std::optional<std::uint32_t> columnCount;
    Lookups();
    Lookups(const Lookups&);
    Lookups(Lookups&&) noexcept;
    Lookups& operator=(const Lookups&);
    Lookups& operator=(Lookups&&) noexcept;
    ~Lookups();
    void reset();
  };
  mutable Lookups lookups_;
  // Style de-duplication: a key text per style -> its index.
  std::unordered_map<std::string, std::uint32_t> styleIndex_;

  friend struct detail::WorksheetAccess;
};

// Core document properties.
struct DocumentProperties {
  std::string creator;
  std::string title;
  // Creation time in seconds since the Unix epoch (UTC); no value = the moment of writing.
  std::optional<std::int64_t> created;
};

class Workbook {
 public:
  // Worksheets in tab order.
  std::vector<Worksheet> worksheets;
  DocumentProperties properties;

  Worksheet& addWorksheet(std::string name);
  // The first worksheet with exactly this name, or nullptr.
  const Worksheet* findWorksheet(std::string_view name) const;
};

// The one error of the reader: the bytes are not a readable .xlsx package (not a ZIP,
// damaged, truncated, encrypted, too large when unpacked, or without a workbook part).
class WorkbookReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounds applied while reading untrusted bytes.
struct ReadLimits {
  std::size_t maxPartSize = 128u << 20;     // unpacked size of one part
  std::size_t maxPackageSize = 256u << 20;  // unpacked size of all parts read
  std::uint32_t maxXmlDepth = 256;          // element nesting
  std::size_t maxEntries = 100000;          // entries in the ZIP directory
  std::size_t maxCells = 4000000;           // cells held by all worksheets together
};

// Loads a workbook from the bytes of an .xlsx file. Throws WorkbookReadError.
Workbook readWorkbook(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

// Serialises a workbook as an .xlsx package (entries compressed with DEFLATE).
std::vector<std::uint8_t> writeWorkbook(const Workbook& workbook);

}  // namespace velmora::ooxml
