// The worksheet part (xl/worksheets/sheetN.xml), read with the pull parser: rows and
// cells, merged ranges, views, page setup, filter, columns and hyperlinks; then the
// hyperlinks' targets and the notes, through the sheet's relationships.
#include <algorithm>
#include <optional>

#include "ooxml/read_context.hpp"
#include "ooxml/worksheet_access.hpp"
#include "velmora/text.hpp"

namespace velmora::ooxml::reader {

using namespace xmlread;

namespace {

// The text a hyperlink shows for a cell value.
std::string displayText(const CellValue& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(double d) const { return text::numberToText(d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const DateValue&) const { return {}; }
    std::string operator()(const ErrorValue& e) const { return e.code; }
    std::string operator()(const RichText& r) const {
      std::string s;
      for (const TextRun& run : r.runs) s += run.text;
      return s;
    }
    std::string operator()(const Hyperlink& h) const { return h.text; }
    std::string operator()(const Formula& f) const {
      return std::visit([](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return {};
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, double>) return text::numberToText(x);
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, ErrorValue>) return x.code;
        else return {};
      }, f.result);
    }
  };
  return std::visit(Visitor{}, v);
}

struct LinkRef {
  CellRange range;
  std::string id, location;
};

class SheetReader {
 public:
  // With takeSharedStrings, the last cell of the sheet that shows a shared string takes
  // the table's text instead of a copy (no later sheet may read the table then).
  SheetReader(Context& ctx, Worksheet& ws, bool takeSharedStrings)
      : ctx_(ctx), ws_(ws), rows_(detail::WorksheetAccess::rows(ws)), sheetStyle_(ctx.styles.xfs.size(), -1) {
    if (takeSharedStrings) uses_.assign(ctx.sharedStrings.size(), 0);
  }

  void read(Pull& p) {
    openRoot(p, "worksheet");
    forChildren(p, [this](Pull& p) {
      std::string_view n = p.name();
      if (n == "sheetData") readSheetData(p);
      else if (n == "mergeCells") readMerges(p);
      else if (n == "sheetViews") readViews(p);
      else if (n == "sheetPr") {
        forChildren(p, [this](Pull& p) {
          if (p.name() == "pageSetUpPr") {
            PageSetup setup = ws_.pageSetup();
            setup.fitToPage = pullBool(p, "fitToPage", false);
            ws_.setPageSetup(setup);
          }
          p.skipElement();
        });
      } else if (n == "pageSetup") {
        readPageSetup(p);
        p.skipElement();
      } else if (n == "autoFilter") {
        ws_.setAutoFilter(parseRangeReference(p.rawAttribute("ref")));
        p.skipElement();
      } else if (n == "cols") {
        readColumns(p);
      } else if (n == "hyperlinks") {
        forChildren(p, [this](Pull& p) {
          if (p.name() == "hyperlink")
            if (auto range = parseRangeReference(p.rawAttribute("ref")))
              links_.push_back(LinkRef{*range, p.attribute("id"), p.attribute("location")});
          p.skipElement();
        });
      } else {
        p.skipElement();
      }
    });
    placeSharedStrings(0, true);
    normalizeRows();
  }

  const std::vector<LinkRef>& links() const { return links_; }

 private:
  std::uint32_t styleId(std::uint32_t xf) {
    if (xf >= sheetStyle_.size()) return 0;
    if (sheetStyle_[xf] < 0) sheetStyle_[xf] = ws_.addStyle(ctx_.styles.xfs[xf]);
    return static_cast<std::uint32_t>(sheetStyle_[xf]);
  }

  void readSheetData(Pull& p) {
    forChildren(p, [this](Pull& p) {
      if (p.name() != "row") {
        p.skipElement();
        return;
      }
      std::uint32_t r;
      if (pullUnsigned(p, "r", r)) rowNumber_ = r;
      else ++rowNumber_;
      if (rowNumber_ == 0 || rowNumber_ > kMaxRows) fail("row number out of range");
      if (!rows_.empty() && rows_.back().index >= rowNumber_) rowsSorted_ = false;
      std::size_t previousCells = rows_.empty() ? 0 : rows_.back().cells.size();
      rows_.push_back(Row{rowNumber_, 0, false, {}});
      Row& row = rows_.back();
      row.cells.reserve(previousCells);
      double h;
      if (pullNumber(p, "ht", h) && h >= 0) row.height = h;
      row.hidden = pullBool(p, "hidden", false);
      column_ = 0;
      cellsSorted_ = true;
      forChildren(p, [this, &row](Pull& p) {
        if (p.name() == "c") readCell(p, row);
        else p.skipElement();
      });
      if (!cellsSorted_) {
        placeSharedStrings(rows_.size() - 1, false);  // the cells move
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> unique;  // the last of duplicate cells wins
        for (Cell& c : row.cells) {
          if (!unique.empty() && unique.back().column == c.column) unique.back() = std::move(c);
          else unique.push_back(std::move(c));
        }
        row.cells = std::move(unique);
      }
    });
  }

  void readCell(Pull& p, Row& row) {
    if (++ctx_.cells > ctx_.limits.maxCells) fail("too many cells");
    std::string_view ref = p.rawAttribute("r");
    if (!ref.empty()) {
      auto pos = parseCellReference(ref);
      if (!pos) fail("bad cell reference");
      column_ = pos->column;  // the row of the reference is that of the enclosing row
    } else {
      ++column_;
    }
    if (column_ == 0 || column_ > kMaxColumns) fail("column number out of range");
    if (!row.cells.empty() && row.cells.back().column >= column_) cellsSorted_ = false;
    Cell cell{column_, 0, {}};
    std::uint32_t xf = 0;
    if (pullUnsigned(p, "s", xf)) cell.style = styleId(xf);
    bool dateFormat = xf < ctx_.styles.isDate.size() && ctx_.styles.isDate[xf];
    std::string_view type = p.rawAttribute("t");  // a view into the part's text, stable while reading
    v_.clear();
    f_.clear();
    bool hasV = false, hasF = false;
    std::optional<StringItem> inlineItem;
    forChildren(p, [&](Pull& p) {
      std::string_view n = p.name();
      if (n == "v") {
        hasV = true;
        p.readText(v_);
      } else if (n == "f") {
        hasF = true;
        p.readText(f_);
      } else if (n == "is") {
        inlineItem = pullStringItem(p);
      } else {
        p.skipElement();
      }
    });
    const char* vtext = v_.c_str();
    CellValue& value = cell.value;
    if (type == "s") {
      std::uint32_t index;
      if (hasV && parseUnsigned(v_, index) && index < ctx_.sharedStrings.size()) {
        if (uses_.empty() || hasF) {
          value = ctx_.sharedStrings[index];
        } else {
          // Placed once the sheet is read, when the last use is known (placeSharedStrings).
          ++uses_[index];
          sharedCells_.push_back(SharedCell{static_cast<std::uint32_t>(rows_.size() - 1),
                                            static_cast<std::uint32_t>(row.cells.size()), index});
        }
      }
    } else if (type == "inlineStr") {
      if (inlineItem) value = stringItemValue(std::move(*inlineItem));
      else if (hasV) value = textValue(decodeEscapes(v_));
    } else if (type == "str") {
      if (hasV || !hasF) value = textValue(decodeEscapes(v_));
    } else if (type == "b") {
      if (hasV) value = booleanValue(v_ == "1" || v_ == "true");
    } else if (type == "e") {
      if (hasV) value = CellValue{std::in_place_type<ErrorValue>, ErrorValue{v_}};
    } else if (type == "d") {
      double serial;
      if (hasV && parseIsoDate(v_, serial)) value = CellValue{std::in_place_type<DateValue>, DateValue{serial}};
      else if (hasV && !v_.empty()) value = textValue(v_);
    } else {
      double d;
      if (hasV && parseNumber(vtext, d)) {
        if (dateFormat) value = CellValue{std::in_place_type<DateValue>, dateFromSerial(d, ctx_.date1904)};
        else value = numberValue(d);
      }
    }
    if (hasF) {
      Formula formula;
      formula.expression = f_;
      std::visit([&formula](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, RichText>) {
          std::string s;
          for (TextRun& run : x.runs) s += run.text;
          formula.result = std::move(s);
        } else if constexpr (std::is_same_v<T, Hyperlink> || std::is_same_v<T, Formula>) {
        } else {
          formula.result = std::move(x);
        }
      }, value);
      value.emplace<Formula>(std::move(formula));
    }
    row.cells.push_back(std::move(cell));
  }

  // Gives the cells waiting for a shared string, from the first in rows_[fromRow] on,
  // their text: a copy, or once the whole sheet is read (sheetRead) the table's own text
  // for its last use.
  void placeSharedStrings(std::size_t fromRow, bool sheetRead) {
    std::size_t first = sharedCells_.size();
    while (first > 0 && sharedCells_[first - 1].row >= fromRow) --first;
    for (std::size_t i = first; i < sharedCells_.size(); ++i) {
      const SharedCell& c = sharedCells_[i];
      CellValue& item = ctx_.sharedStrings[c.item];
      CellValue& value = rows_[c.row].cells[c.cell].value;
      if (--uses_[c.item] == 0 && sheetRead) value = std::move(item);
      else value = item;
    }
    sharedCells_.resize(first);
  }

  void normalizeRows() {
    if (rowsSorted_) return;
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    std::vector<Row> unique;
    for (Row& r : rows_) {
      if (!unique.empty() && unique.back().index == r.index) {
        Row& u = unique.back();
        for (Cell& c : r.cells) {
          auto it = std::lower_bound(u.cells.begin(), u.cells.end(), c.column,
                                     [](const Cell& x, std::uint32_t col) { return x.column < col; });
          if (it != u.cells.end() && it->column == c.column) *it = std::move(c);
          else u.cells.insert(it, std::move(c));
        }
        if (r.height > 0) u.height = r.height;
      } else {
        unique.push_back(std::move(r));
      }
    }
    rows_ = std::move(unique);
  }

  void readMerges(Pull& p) {
    std::vector<CellRange>& merges = detail::WorksheetAccess::merges(ws_);
    forChildren(p, [&merges](Pull& p) {
      if (p.name() == "mergeCell")
        if (auto range = parseRangeReference(p.rawAttribute("ref")))
          if (range->firstRow != range->lastRow || range->firstColumn != range->lastColumn) merges.push_back(*range);
      p.skipElement();
    });
  }

  void readViews(Pull& p) {
    bool seen = false;
    forChildren(p, [this, &seen](Pull& p) {
      if (p.name() != "sheetView" || seen) {
        p.skipElement();
        return;
      }
      seen = true;
      ws_.setShowGridLines(pullBool(p, "showGridLines", true));
      forChildren(p, [this](Pull& p) {
        if (p.name() == "pane") {
          std::string_view state = p.rawAttribute("state");
          if (state == "frozen" || state == "frozenSplit") {
            double ys = 0, xs = 0;
            pullNumber(p, "ySplit", ys);
            pullNumber(p, "xSplit", xs);
            ws_.freeze(ys >= 0 && ys <= kMaxRows ? static_cast<std::uint32_t>(ys) : ws_.frozenRows(),
                       xs >= 0 && xs <= kMaxColumns ? static_cast<std::uint32_t>(xs) : ws_.frozenColumns());
          }
        }
        p.skipElement();
      });
    });
  }

  void readPageSetup(Pull& p) {
    PageSetup setup = ws_.pageSetup();
    std::uint32_t v;
    if (pullUnsigned(p, "paperSize", v)) setup.paperSize = v;
    std::string_view o = p.rawAttribute("orientation");
    setup.orientation = o == "landscape"  ? Orientation::Landscape
                        : o == "portrait" ? Orientation::Portrait
                                          : Orientation::Default;
    if (pullUnsigned(p, "fitToWidth", v)) setup.fitToWidth = v;
    if (pullUnsigned(p, "fitToHeight", v)) setup.fitToHeight = v;
    ws_.setPageSetup(setup);
  }

  void readColumns(Pull& p) {
    auto& columns = detail::WorksheetAccess::columns(ws_);
    forChildren(p, [this, &columns](Pull& p) {
      std::uint32_t first, last;
      if (p.name() == "col" && pullUnsigned(p, "min", first) && pullUnsigned(p, "max", last) && first > 0 &&
          first <= last && last <= kMaxColumns) {
        if (last - first > 256) last = first + 256;  // whole-sheet ranges carry nothing we use per column
        Column col;
        double w = 0;
        if (pullNumber(p, "width", w) && w > 0) col.width = w;
        std::uint32_t xf;
        if (pullUnsigned(p, "style", xf)) col.style = styleId(xf);
        col.hidden = pullBool(p, "hidden", false);
        for (std::uint32_t i = first; i <= last; ++i) columns[i] = col;
      }
      p.skipElement();
    });
  }

  Context& ctx_;
  Worksheet& ws_;
  std::vector<Row>& rows_;
  std::vector<std::int64_t> sheetStyle_;
  std::vector<LinkRef> links_;
  bool rowsSorted_ = true, cellsSorted_ = true;
  std::uint32_t rowNumber_ = 0, column_ = 0;
  std::string v_, f_;
  struct SharedCell {
    std::uint32_t row, cell, item;  // rows_[row].cells[cell] shows ctx_.sharedStrings[item]
  };
  std::vector<std::uint32_t> uses_;  // per shared string, the cells still waiting for it
  std::vector<SharedCell> sharedCells_;
};

}  // namespace

void readWorksheet(Context& ctx, Worksheet& ws, const std::string& part, bool takeSharedStrings) {
  std::string text = ctx.readPart(part);
  SheetReader reader(ctx, ws, takeSharedStrings);
  pullPart(ctx, text, [&reader](Pull& p) { reader.read(p); });
  std::vector<Row>& rows = detail::WorksheetAccess::rows(ws);

  // Hyperlinks and notes need the sheet's relationships.
  Relationships rels = ctx.relsOf(part);
  for (const LinkRef& link : reader.links()) {
    const CellRange* range = &link.range;
    std::string target;
    if (!link.id.empty()) {
      auto it = rels.find(link.id);
      if (it != rels.end()) target = it->second.target;
    }
    if (!link.location.empty()) target += "#" + link.location;
    if (target.empty()) continue;
    auto first = std::lower_bound(rows.begin(), rows.end(), range->firstRow,
                                  [](const Row& r, std::uint32_t i) { return r.index < i; });
    for (auto r = first; r != rows.end() && r->index <= range->lastRow; ++r) {
      for (Cell& c : r->cells) {
        if (c.column < range->firstColumn || c.column > range->lastColumn || !hasValue(c.value)) continue;
        if (std::holds_alternative<Hyperlink>(c.value)) continue;
        c.value = CellValue{std::in_place_type<Hyperlink>, Hyperlink{displayText(c.value), target}};
      }
    }
  }
  for (const auto& [id, rel] : rels)
    if (!rel.external && typeIs(rel, "comments") && ctx.zip.contains(rel.target)) readComments(ctx, ws, rel.target);
}

}  // namespace velmora::ooxml::reader
