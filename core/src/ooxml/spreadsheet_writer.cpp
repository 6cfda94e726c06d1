// The SpreadsheetML writer: the model -> workbook, worksheets, shared strings, styles,
// notes, relationships, content types and document properties, packed as a ZIP.
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "ooxml/comments_writer.hpp"
#include "ooxml/package_parts.hpp"
#include "ooxml/styles_writer.hpp"
#include "ooxml/worksheet_access.hpp"
#include "ooxml/xml_writer.hpp"
#include "ooxml/zip.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/text.hpp"

namespace velmora::ooxml {

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Each use appends the part's own tail, so adding "worksheet+xml" gives the complete content type
// of a worksheet part.
constexpr std::string_view kCtBase = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
// Merged ranges larger than this keep the style of their top-left cell only there.
constexpr std::uint64_t kMaxStyledCoverage = 1u << 22;

// Leading or trailing white space, or a line break at any position, asks for xml:space="preserve",
// since a reader may otherwise trim it: " a" needs it, "a b" does not. The empty test has to come
// first because front() and back() are undefined on an empty view.
bool needsPreserve(std::string_view s) {
  return !s.empty() && (text::isSpace(static_cast<unsigned char>(s.front())) ||
                        text::isSpace(static_cast<unsigned char>(s.back())) ||
                        s.find('\n') != std::string_view::npos);
}

// The text pool shared by the sheets of one workbook. Entries are appended to body_ as finished
// XML, and a cell refers to an entry by its position there, so entries must never be reordered or
// removed once an index has been handed out.
class SharedStrings {
 public:
  // The next free index is offered to the map, which ignores it when the text is already known.
  // Adding "a", "b", "a" returns 0, 1, 0 and leaves count_ at 3 and unique_ at 2.
  std::uint32_t add(const std::string& s) {
    ++count_;
    auto [it, inserted] = index_.try_emplace(s, static_cast<std::uint32_t>(unique_));
    if (inserted) {
      ++unique_;
      body_ += "<si><t";
      if (needsPreserve(s)) body_ += " xml:space=\"preserve\"";
      body_ += '>';
      xml::appendEscaped(body_, s, false, xml::TextEscape::SpreadsheetString);
      body_ += "</t></si>";
    }
    return it->second;
  }
  // Rich text is not looked up in index_, so two equal values take two entries. It still draws
  // from the same unique_ counter as plain strings, which keeps the indexes of both kinds in step
  // with body_.
  std::uint32_t add(const RichText& r) {
    ++count_;
    body_ += "<si>";
    for (const TextRun& run : r.runs) {
      body_ += "<r><t";
      if (needsPreserve(run.text)) body_ += " xml:space=\"preserve\"";
      body_ += '>';
      xml::appendEscaped(body_, run.text, false, xml::TextEscape::SpreadsheetString);
      body_ += "</t></r>";
    }
    body_ += "</si>";
    // The postfix increment returns the position of the entry just appended and moves unique_ on
    // to the next free one.
    return static_cast<std::uint32_t>(unique_++);
  }
  bool empty() const { return unique_ == 0; }
  // Both counts stand in the opening tag but are final only after the last add(), which is why the
  // body is collected separately and the header put in front here. The extra 256 bytes leave room
  // for that header.
  std::string xml() const {
    std::string out;
    out.reserve(body_.size() + 256);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
    out += kMainNs;
    out += "\" count=\"" + std::to_string(count_) + "\" uniqueCount=\"" + std::to_string(unique_) + "\">";
    out += body_;
    out += "</sst>";
    return out;
  }

 private:
  // Holds plain strings only, mapped to the position of their entry in body_.
  std::unordered_map<std::string, std::uint32_t> index_;
  std::string body_;
  // count_ grows with each cell that uses a string, repeats included; unique_ is the number of
  // entries and so also the next index.
  std::size_t count_ = 0, unique_ = 0;
};

// Quotes are added whether or not the name needs them, and an apostrophe inside is doubled: Q1's
// becomes 'Q1''s'.
std::string quotedSheetName(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Both corners are written even for a single cell, so B2 becomes $B$2:$B$2.
std::string absoluteRange(const CellRange& r) {
  return "$" + columnName(r.firstColumn) + "$" + std::to_string(r.firstRow) + ":$" + columnName(r.lastColumn) + "$" +
         std::to_string(r.lastRow);
}

// The names in earlier must already be lowercased, because only the new name is folded here;
// "Data" and "DATA" therefore count as duplicates. Length is measured in UTF-16 units, so a
// character outside the basic plane uses two of the 31. A bad name throws std::invalid_argument.
void checkSheetName(const std::string& name, const std::vector<std::string>& earlier) {
  if (name.empty() || text::utf16Length(name) > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
      name.front() == '\'' || name.back() == '\'')
    throw std::invalid_argument("invalid worksheet name: " + name);
  std::string lower = text::toLower(name);
  for (const std::string& e : earlier)
    if (e == lower) throw std::invalid_argument("duplicate worksheet name: " + name);
}

// What writeWorkbook needs to pack one sheet: its XML, the relationships that XML refers to by id,
// and whether the matching comments and VML parts must be produced as well.
struct SheetOutput {
  std::string xml;
  package::Relationships rels;
  bool hasNotes = false;
};

// Writes a single worksheet into buf_, front to back. Styles and strings go to the shared registry
// and pool as cells are met, while merged areas are worked out beforehand in coverage_ and links
// are gathered in links_ for use after the cells. An object serves one write() call, as buf_ is
// moved out and the other lists are not reset.
class SheetWriter {
 public:
  // Both caches have one slot per style of this sheet, and -1 marks a style not yet registered.
  // The sheet, registry and pool are held by reference and must outlive the writer.
  SheetWriter(const Worksheet& ws, std::uint32_t number, bool selected, styles::Registry& reg, SharedStrings& sst)
      : ws_(ws), number_(number), selected_(selected), reg_(reg), sst_(sst), xf_(ws.styles().size(), -1),
        dateXf_(ws.styles().size(), -1) {}

  // The schema fixes the order of the child elements, so a new element has to be inserted at its
  // prescribed place and not simply appended.
  SheetOutput write() {
    SheetOutput out;
    // Must run before writeDimension and writeRows, which both read coverage_.
    buildCoverage();
    std::string& x = buf_;
    x.reserve(256 + ws_.rows().size() * 200);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
    x += kMainNs;
    x += "\" xmlns:r=\"";
    x += package::kRelNs;
    x += "\">";
    // This flag switches on fitting to pages; the page counts themselves follow much later, in
    // pageSetup.
    if (ws_.pageSetup().fitToPage) x += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    writeDimension();
    writeViews();
    x += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    writeColumns();
    writeRows();
    if (ws_.autoFilter()) x += "<autoFilter ref=\"" + rangeReference(*ws_.autoFilter()) + "\"/>";
    const auto& merges = detail::WorksheetAccess::effectiveMerges(ws_);
    if (!merges.empty()) {
      x += "<mergeCells count=\"" + std::to_string(merges.size()) + "\">";
      for (const CellRange& m : merges) x += "<mergeCell ref=\"" + rangeReference(m) + "\"/>";
      x += "</mergeCells>";
    }
    // links_ is filled by writeCell, so this block can only come after writeRows.
    if (!links_.empty()) {
      x += "<hyperlinks>";
      for (const auto& [ref, target] : links_) {
        x += "<hyperlink ref=\"" + ref + "\"";
        // A target starting with '#' is a place inside the workbook and needs no relationship:
        // "#Sheet2!A1" is written as location="Sheet2!A1". Other targets go into the sheet's
        // relationships, and the element carries just the id.
        if (!target.empty() && target[0] == '#') {
          x += " location=\"";
          xml::appendEscaped(x, std::string_view(target).substr(1), true);
          x += "\"";
        } else {
          x += " r:id=\"";
          x += out.rels.add("hyperlink", target, true);
          x += "\"";
        }
        x += "/>";
      }
      x += "</hyperlinks>";
    }
    x += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
    const PageSetup& ps = ws_.pageSetup();
    // The element is left out when nothing was set; a paperSize of 0 counts as not set.
    if (ps.paperSize || ps.orientation != Orientation::Default || ps.fitToPage) {
      x += "<pageSetup";
      if (ps.paperSize) x += " paperSize=\"" + std::to_string(ps.paperSize) + "\"";
      if (ps.orientation != Orientation::Default)
        x += ps.orientation == Orientation::Landscape ? " orientation=\"landscape\"" : " orientation=\"portrait\"";
      if (ps.fitToPage)
        x += " fitToWidth=\"" + std::to_string(ps.fitToWidth) + "\" fitToHeight=\"" + std::to_string(ps.fitToHeight) + "\"";
      x += "/>";
    }
    // The numbered file names must match the ones writeWorkbook packs for the same sheet. They
    // start with "../" because relationship targets are resolved from xl/worksheets. Only the VML
    // id is mentioned in the sheet XML; the comments part is reached through its relationship
    // type.
    if (!ws_.notes().empty()) {
      out.hasNotes = true;
      std::string n = std::to_string(number_);
      out.rels.add("comments", "../comments" + n + ".xml");
      x += "<legacyDrawing r:id=\"" + out.rels.add("vmlDrawing", "../drawings/vmlDrawing" + n + ".vml") + "\"/>";
    }
    x += "</worksheet>";
    out.xml = std::move(buf_);
    return out;
  }

 private:
  // Turns a style index of this sheet into a workbook-wide cell format index. Registration happens
  // on first use, so styles no cell or column refers to are not added by this sheet. An index past
  // the table falls back to style 0.
  std::uint32_t xfOf(std::uint32_t sheetStyle) {
    if (sheetStyle >= xf_.size()) sheetStyle = 0;
    if (xf_[sheetStyle] < 0) xf_[sheetStyle] = reg_.add(ws_.style(sheetStyle));
    return static_cast<std::uint32_t>(xf_[sheetStyle]);
  }
  // Dates need a date format to read back as dates; a style without one gets it here.
  std::uint32_t dateXfOf(std::uint32_t sheetStyle) {
    if (sheetStyle >= dateXf_.size()) sheetStyle = 0;
    if (dateXf_[sheetStyle] < 0) {
      // The change is made on a copy and cached apart from xf_, so a number and a date sharing one
      // sheet style can end up with different formats. An empty code or the text format "@" is
      // replaced; other codes stay as they are.
      CellStyle s = ws_.style(sheetStyle);
      if (s.numberFormat.empty() || s.numberFormat == "@") s.numberFormat = "yyyy-mm-dd hh:mm:ss";
      dateXf_[sheetStyle] = reg_.add(s);
    }
    return static_cast<std::uint32_t>(dateXf_[sheetStyle]);
  }

  // Every cell a merged range covers is written with the final style of the range's
  // top-left cell, so fills and borders span the whole box.
  void buildCoverage() {
    // One budget serves all ranges of the sheet and bounds the memory and output spent on covered
    // cells. A range that does not fit is skipped without using any of it, so smaller ones after
    // it may still fit. A1:D1048576 has 4,194,304 cells and uses it up exactly.
    std::uint64_t budget = kMaxStyledCoverage;
    for (const CellRange& m : detail::WorksheetAccess::effectiveMerges(ws_)) {
      // One factor is widened before multiplying, since a full sheet of 1,048,576 by 16,384 cells
      // exceeds 32 bits.
      std::uint64_t area = std::uint64_t(m.lastRow - m.firstRow + 1) * (m.lastColumn - m.firstColumn + 1);
      if (area > budget) continue;
      budget -= area;
      const Cell* top = ws_.findCell(m.firstRow, m.firstColumn);
      std::uint32_t style = top ? top->style : 0;
      for (std::uint32_t r = m.firstRow; r <= m.lastRow; ++r) {
        // This creates the row's entry even if nothing is added to it, as with a range of one
        // cell, so readers of coverage_ must cope with an empty list.
        auto& list = coverage_[r];
        // The top-left cell is left out because it keeps its own value and is written from the
        // sheet's row data.
        for (std::uint32_t c = m.firstColumn; c <= m.lastColumn; ++c)
          if (r != m.firstRow || c != m.firstColumn) list.emplace_back(c, style);
      }
    }
    // Several ranges can cross one row in any order, while writeDimension and writeRows rely on
    // ascending columns.
    for (auto& [r, list] : coverage_) std::sort(list.begin(), list.end());
  }

  // Rows and columns count from 1, so 0 can stand for "nothing seen yet". Only the first and last
  // entry of each row are examined, which relies on cells being sorted by column. With a value in
  // B2 merged over B2:D4, the covered cells stretch the result to B2:D4; a sheet with neither
  // cells nor coverage gives A1.
  void writeDimension() {
    std::uint32_t minR = 0, maxR = 0, minC = 0, maxC = 0;
    auto see = [&](std::uint32_t r, std::uint32_t c) {
      if (!minR || r < minR) minR = r;
      maxR = std::max(maxR, r);
      if (!minC || c < minC) minC = c;
      maxC = std::max(maxC, c);
    };
    for (const Row& r : ws_.rows())
      if (!r.cells.empty()) see(r.index, r.cells.front().column), see(r.index, r.cells.back().column);
    for (const auto& [r, list] : coverage_)
      if (!list.empty()) see(r, list.front().first), see(r, list.back().first);
    buf_ += "<dimension ref=\"";
    buf_ += minR ? rangeReference({minR, minC, maxR, maxC}) : std::string("A1");
    buf_ += "\"/>";
  }

  void writeViews() {
    std::string& x = buf_;
    x += "<sheetViews><sheetView";
    if (!ws_.showGridLines()) x += " showGridLines=\"0\"";
    // Set for the one sheet that writeWorkbook also names in activeTab.
    if (selected_) x += " tabSelected=\"1\"";
    x += " workbookViewId=\"0\"";
    std::uint32_t fr = ws_.frozenRows(), fc = ws_.frozenColumns();
    if (!fr && !fc) {
      x += "/></sheetViews>";
      return;
    }
    x += "><pane";
    if (fc) x += " xSplit=\"" + std::to_string(fc) + "\"";
    if (fr) x += " ySplit=\"" + std::to_string(fr) + "\"";
    // The first cell that still scrolls. One frozen row and two frozen columns give C2 with the
    // bottomRight pane; frozen rows alone use bottomLeft, frozen columns alone topRight.
    std::string topLeft = cellReference(fr + 1, fc + 1);
    const char* pane = fr && fc ? "bottomRight" : fr ? "bottomLeft" : "topRight";
    x += " topLeftCell=\"" + topLeft + "\" activePane=\"" + pane + "\" state=\"frozen\"/>";
    x += "<selection pane=\"" + std::string(pane) + "\" activeCell=\"" + topLeft + "\" sqref=\"" + topLeft + "\"/>";
    x += "</sheetView></sheetViews>";
  }

  // Neighbouring columns with the same width, style and hidden state are folded into one element:
  // equal columns 2, 3 and 4 become min="2" max="4". A gap in the numbering ends the run.
  void writeColumns() {
    const auto& cols = ws_.columns();
    if (cols.empty()) return;
    buf_ += "<cols>";
    auto it = cols.begin();
    while (it != cols.end()) {
      auto first = it;
      auto last = it;
      while (std::next(last) != cols.end() && std::next(last)->first == last->first + 1 &&
             std::next(last)->second.width == first->second.width && std::next(last)->second.style == first->second.style &&
             std::next(last)->second.hidden == first->second.hidden)
        ++last;
      const Column& c = first->second;
      buf_ += "<col min=\"" + std::to_string(first->first) + "\" max=\"" + std::to_string(last->first) + "\"";
      buf_ += " width=\"";
      // A width of zero or less means none was set, so 8.43 is written as a filler and customWidth
      // is left off.
      xml::appendNumber(buf_, c.width > 0 ? c.width : 8.43);
      buf_ += "\"";
      if (c.style) buf_ += " style=\"" + std::to_string(xfOf(c.style)) + "\"";
      if (c.hidden) buf_ += " hidden=\"1\"";
      if (c.width > 0) buf_ += " customWidth=\"1\"";
      buf_ += "/>";
      it = std::next(last);
    }
    buf_ += "</cols>";
  }

  // Leaves the tag open, and the caller must add "/>" or ">". Format 0 is omitted because it is
  // what a cell without the attribute uses, and a null type means a number.
  void cellStart(std::uint32_t row, std::uint32_t col, std::uint32_t xf, const char* type) {
    buf_ += "<c r=\"";
    buf_ += columnName(col);
    buf_ += std::to_string(row);
    buf_ += '"';
    if (xf) {
      buf_ += " s=\"";
      buf_ += std::to_string(xf);
      buf_ += '"';
    }
    if (type) {
      buf_ += " t=\"";
      buf_ += type;
      buf_ += '"';
    }
  }

  void writeNumber(double d) {
    buf_ += "<v>";
    xml::appendNumber(buf_, d);
    buf_ += "</v>";
  }

  // The kind of value decides the type attribute and which format lookup is used. A null or empty
  // value still yields a cell, so that its style shows; writeRows passes null for covered cells.
  void writeCell(std::uint32_t row, std::uint32_t col, std::uint32_t style, const CellValue* value) {
    std::string& x = buf_;
    if (!value || !hasValue(*value)) {
      cellStart(row, col, xfOf(style), nullptr);
      x += "/>";
      return;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
          } else if constexpr (std::is_same_v<T, std::string>) {
            cellStart(row, col, xfOf(style), "s");
            x += "><v>" + std::to_string(sst_.add(v)) + "</v></c>";
          } else if constexpr (std::is_same_v<T, double>) {
            if (!std::isfinite(v)) {  // a cell cannot hold NaN or infinities
              cellStart(row, col, xfOf(style), "e");
              x += "><v>#NUM!</v></c>";
              return;
            }
            cellStart(row, col, xfOf(style), nullptr);
            x += '>';
            writeNumber(v);
            x += "</c>";
          } else if constexpr (std::is_same_v<T, bool>) {
            cellStart(row, col, xfOf(style), "b");
            x += v ? "><v>1</v></c>" : "><v>0</v></c>";
          } else if constexpr (std::is_same_v<T, DateValue>) {
            // A date is stored as a bare serial number with no type of its own, so the format is
            // what marks it as a date.
            cellStart(row, col, dateXfOf(style), nullptr);
            x += '>';
            writeNumber(v.serial);
            x += "</c>";
          } else if constexpr (std::is_same_v<T, ErrorValue>) {
            cellStart(row, col, xfOf(style), "e");
            x += "><v>";
            xml::appendEscaped(x, v.code, false);
            x += "</v></c>";
          } else if constexpr (std::is_same_v<T, RichText>) {
            cellStart(row, col, xfOf(style), "s");
            x += "><v>" + std::to_string(sst_.add(v)) + "</v></c>";
          } else if constexpr (std::is_same_v<T, Hyperlink>) {
            // The cell itself holds only the display text, as a shared string; the target waits in
            // links_ until the hyperlinks element is written.
            cellStart(row, col, xfOf(style), "s");
            x += "><v>" + std::to_string(sst_.add(v.text)) + "</v></c>";
            if (!v.target.empty()) links_.emplace_back(cellReference(row, col), v.target);
          } else if constexpr (std::is_same_v<T, Formula>) {
            const FormulaResult& r = v.result;
            // The type describes the cached result, not the formula. Text uses "str", which puts
            // the string itself in the cell, where "s" would be read as an index into the shared
            // strings.
            const char* type = std::holds_alternative<std::string>(r)  ? "str"
                               : std::holds_alternative<bool>(r)       ? "b"
                               : std::holds_alternative<ErrorValue>(r) ? "e"
                                                                       : nullptr;
            cellStart(row, col, std::holds_alternative<DateValue>(r) ? dateXfOf(style) : xfOf(style), type);
            x += "><f>";
            xml::appendEscaped(x, v.expression, false);
            x += "</f>";
            // If no branch matches, the cell gets its formula without a cached value.
            if (auto* s = std::get_if<std::string>(&r)) {
              x += "<v>";
              xml::appendEscaped(x, *s, false, xml::TextEscape::SpreadsheetString);
              x += "</v>";
            } else if (auto* d = std::get_if<double>(&r)) {
              writeNumber(*d);
            } else if (auto* b = std::get_if<bool>(&r)) {
              x += *b ? "<v>1</v>" : "<v>0</v>";
            } else if (auto* dt = std::get_if<DateValue>(&r)) {
              writeNumber(dt->serial);
            } else if (auto* e = std::get_if<ErrorValue>(&r)) {
              x += "<v>";
              xml::appendEscaped(x, e->code, false);
              x += "</v>";
            }
            x += "</c>";
          }
        },
        *value);
  }

  // Leaves the tag open so writeRows can choose between an empty and a filled row. The row pointer
  // is null for a row that exists only through merge coverage, which then gets neither height nor
  // hidden state.
  void writeRowStart(std::uint32_t index, const Row* row) {
    buf_ += "<row r=\"";
    buf_ += std::to_string(index);
    buf_ += '"';
    if (row && row->height > 0) {
      buf_ += " ht=\"";
      xml::appendNumber(buf_, row->height);
      buf_ += "\" customHeight=\"1\"";
    }
    if (row && row->hidden) buf_ += " hidden=\"1\"";
  }

  // Walks the sheet's rows and coverage_ side by side, both ascending, and writes each row number
  // once: rows 1 and 5 with coverage on 2 and 3 come out as 1, 2, 3, 5.
  void writeRows() {
    const std::vector<Row>& rows = ws_.rows();
    buf_ += "<sheetData>";
    auto cov = coverage_.begin();
    std::size_t i = 0;
    // Shared empty lists let the references below bind without a copy when a row has no cells or
    // no coverage.
    static const std::vector<Cell> kNone;
    static const std::vector<std::pair<std::uint32_t, std::uint32_t>> kNoCover;
    while (i < rows.size() || cov != coverage_.end()) {
      std::uint32_t index;
      if (cov == coverage_.end() || (i < rows.size() && rows[i].index <= cov->first)) index = rows[i].index;
      else index = cov->first;
      const Row* row = i < rows.size() && rows[i].index == index ? &rows[i] : nullptr;
      const auto& cover = cov != coverage_.end() && cov->first == index ? cov->second : kNoCover;
      const std::vector<Cell>& cells = row ? row->cells : kNone;
      writeRowStart(index, row);
      if (cells.empty() && cover.empty()) {
        buf_ += "/>";
      } else {
        buf_ += '>';
        auto c = cells.begin();
        auto k = cover.begin();
        while (c != cells.end() || k != cover.end()) {
          // The same merge one level down, by column. On a tie the covered entry wins, so the
          // range's style replaces that of the cell beneath.
          if (k == cover.end() || (c != cells.end() && c->column < k->first)) {
            writeCell(index, c->column, c->style, &c->value);
            ++c;
          } else {
            if (c != cells.end() && c->column == k->first) ++c;  // a covered cell keeps no value of its own
            writeCell(index, k->first, k->second, nullptr);
            ++k;
          }
        }
        buf_ += "</row>";
      }
      // Both sides move on when they share the row number; otherwise only the one that supplied it
      // does.
      if (row) ++i;
      if (cov != coverage_.end() && cov->first == index) ++cov;
    }
    buf_ += "</sheetData>";
  }

  const Worksheet& ws_;
  std::uint32_t number_;
  bool selected_;
  styles::Registry& reg_;
  SharedStrings& sst_;
  // Registry indexes by sheet style, kept 64 bits wide so that -1 fits beside the full unsigned
  // range.
  std::vector<std::int64_t> xf_, dateXf_;
  // Row number to (column, sheet style) pairs. The ordered map supplies the ascending rows that
  // writeRows depends on.
  std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> coverage_;
  // Cell reference and link target, in the order the cells were written.
  std::vector<std::pair<std::string, std::string>> links_;
  std::string buf_;
};

}  // namespace

// Returns the bytes of the finished package. Sheets are written first because doing so fills the
// style registry and string pool, whose parts can be produced only afterwards. Names are checked
// before any sheet is written.
std::vector<std::uint8_t> writeWorkbook(const Workbook& input) {
  const Workbook* wb = &input;
  // Declared outside the branch so that wb stays valid to the end. The input is const, so the
  // single sheet an empty workbook needs is added to this substitute, which takes over the
  // properties.
  Workbook withSheet;
  if (input.worksheets.empty()) {
    withSheet.properties = input.properties;
    withSheet.addWorksheet("Sheet1");
    wb = &withSheet;
  }
  std::vector<std::string> names;
  for (const Worksheet& ws : wb->worksheets) {
    checkSheetName(ws.name(), names);
    names.push_back(text::toLower(ws.name()));
  }

  styles::Registry reg;
  SharedStrings sst;
  package::ContentTypes types;
  types.addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  types.addDefault("xml", "application/xml");
  package::Relationships wbRels;
  std::vector<std::pair<std::string, std::string>> parts;  // packed after the content types

  // Picks the tab to open with, so that a hidden sheet is not made active; if none is visible, the
  // first is used.
  std::size_t firstVisible = 0;
  while (firstVisible < wb->worksheets.size() && wb->worksheets[firstVisible].visibility() != SheetVisibility::Visible)
    ++firstVisible;
  if (firstVisible == wb->worksheets.size()) firstVisible = 0;

  // Kept by sheet position, as the workbook part written later must name the same relationship
  // ids.
  std::vector<std::string> sheetRelIds;
  bool anyNotes = false;
  for (std::size_t i = 0; i < wb->worksheets.size(); ++i) {
    const Worksheet& ws = wb->worksheets[i];
    std::uint32_t n = static_cast<std::uint32_t>(i + 1);
    SheetWriter writer(ws, n, i == firstVisible, reg, sst);
    SheetOutput out = writer.write();
    std::string part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    // Names in the content types start with a slash, while those in the ZIP do not.
    types.addOverride("/" + part, std::string(kCtBase) + "worksheet+xml");
    sheetRelIds.push_back(wbRels.add("worksheet", "worksheets/sheet" + std::to_string(n) + ".xml"));
    parts.emplace_back(part, out.xml);
    if (out.hasNotes) {
      anyNotes = true;
      std::string comments = "xl/comments" + std::to_string(n) + ".xml";
      types.addOverride("/" + comments, std::string(kCtBase) + "comments+xml");
      parts.emplace_back(comments, comments::commentsXml(ws.notes(), wb->properties.creator.empty() ? "Velmora" : wb->properties.creator));
      parts.emplace_back("xl/drawings/vmlDrawing" + std::to_string(n) + ".vml", comments::vmlDrawing(ws.notes(), n));
    }
    if (!out.rels.empty()) parts.emplace_back("xl/worksheets/_rels/sheet" + std::to_string(n) + ".xml.rels", out.rels.xml());
  }
  if (anyNotes) types.addDefault("vml", "application/vnd.openxmlformats-officedocument.vmlDrawing");

  // The workbook part.
  xml::Writer w;
  w.declaration().open("workbook").attr("xmlns", kMainNs).attr("xmlns:r", package::kRelNs);
  w.open("workbookPr").close();
  w.open("bookViews").open("workbookView").attr("activeTab", static_cast<unsigned>(firstVisible)).close().close();
  w.open("sheets");
  for (std::size_t i = 0; i < wb->worksheets.size(); ++i) {
    const Worksheet& ws = wb->worksheets[i];
    w.open("sheet").attr("name", ws.name()).attr("sheetId", static_cast<unsigned>(i + 1));
    if (ws.visibility() == SheetVisibility::Hidden) w.attr("state", "hidden");
    if (ws.visibility() == SheetVisibility::VeryHidden) w.attr("state", "veryHidden");
    w.attr("r:id", sheetRelIds[i]).close();
  }
  w.close();
  bool anyNames = false;
  for (std::size_t i = 0; i < wb->worksheets.size(); ++i) {
    const Worksheet& ws = wb->worksheets[i];
    // The definedNames element is opened by the first name, so a workbook without any gets no
    // empty element. localSheetId is the position counted from 0, unlike sheetId, which starts at
    // 1.
    auto define = [&](const char* name, const CellRange& range, bool hidden) {
      if (!anyNames) w.open("definedNames"), anyNames = true;
      w.open("definedName").attr("name", name).attr("localSheetId", static_cast<unsigned>(i));
      if (hidden) w.attr("hidden", 1);
      w.text(quotedSheetName(ws.name()) + "!" + absoluteRange(range)).close();
    };
    // The filter range is stored twice: as autoFilter in the sheet and as this hidden name.
    if (ws.autoFilter()) define("_xlnm._FilterDatabase", *ws.autoFilter(), true);
    if (ws.printArea()) define("_xlnm.Print_Area", *ws.printArea(), false);
  }
  if (anyNames) w.close();
  w.open("calcPr").attr("calcId", 191029).close();
  parts.emplace_back("xl/workbook.xml", w.take());
  types.addOverride("/xl/workbook.xml", std::string(kCtBase) + "sheet.main+xml");

  // From here on no more styles or strings are added, so the registry and pool can be serialised.
  wbRels.add("styles", "styles.xml");
  parts.emplace_back("xl/styles.xml", reg.xml());
  types.addOverride("/xl/styles.xml", std::string(kCtBase) + "styles+xml");
  if (!sst.empty()) {
    wbRels.add("sharedStrings", "sharedStrings.xml");
    parts.emplace_back("xl/sharedStrings.xml", sst.xml());
    types.addOverride("/xl/sharedStrings.xml", std::string(kCtBase) + "sharedStrings+xml");
  }
  parts.emplace_back("xl/_rels/workbook.xml.rels", wbRels.xml());

  package::Relationships rootRels;
  rootRels.add("officeDocument", "xl/workbook.xml");
  rootRels.add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               "docProps/core.xml");
  rootRels.add("extended-properties", "docProps/app.xml");
  parts.emplace_back("_rels/.rels", rootRels.xml());
  parts.emplace_back("docProps/core.xml", package::coreProperties(wb->properties));
  parts.emplace_back("docProps/app.xml", package::appProperties());
  types.addOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  types.addOverride("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  zip::Writer zip;
  // The content types go in as the first entry but are rendered last, once all overrides have been
  // registered.
  zip.add("[Content_Types].xml", types.xml());
  for (const auto& [name, data] : parts) zip.add(name, data);
  return zip.finish();
}

}  // namespace velmora::ooxml
