#include "ooxml/worksheet_writer.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "ooxml/worksheet_access.hpp"

namespace velmora::ooxml::worksheet_part {

namespace {

// Merged ranges larger than this keep the style of their top-left cell only there.
constexpr std::uint64_t kMaxStyledCoverage = 1u << 22;

class SheetWriter {
 public:
  SheetWriter(const Worksheet& ws, std::uint32_t number, bool selected, styles::Registry& reg,
              shared_strings::Table& sst)
      : ws_(ws), number_(number), selected_(selected), reg_(reg), sst_(sst), xf_(ws.styles().size(), -1),
        dateXf_(ws.styles().size(), -1), w_(256 + ws.rows().size() * 200) {}

  Output write() {
    Output out;
    buildCoverage();
    const XfOf xfOf = [this](std::uint32_t style) { return this->xfOf(style); };
    w_.declaration().open("worksheet").attr("xmlns", package::kSpreadsheetNs).attr("xmlns:r", package::kRelNs);
    sheetProperties(w_, ws_);
    writeDimension();
    sheetViews(w_, ws_, selected_);
    sheetFormat(w_);
    columns(w_, ws_, xfOf);
    writeRows();
    autoFilter(w_, ws_);
    mergeCells(w_, ws_);
    hyperlinks(w_, links_, out.rels);
    pageMargins(w_);
    pageSetup(w_, ws_);
    legacyDrawing(w_, ws_, number_, out.rels);
    out.xml = w_.take();
    return out;
  }

 private:
  std::uint32_t xfOf(std::uint32_t sheetStyle) {
    if (sheetStyle >= xf_.size()) sheetStyle = 0;
    if (xf_[sheetStyle] < 0) xf_[sheetStyle] = reg_.add(ws_.style(sheetStyle));
    return static_cast<std::uint32_t>(xf_[sheetStyle]);
  }
  // Dates need a date format to read back as dates; a style without one gets it here.
  std::uint32_t dateXfOf(std::uint32_t sheetStyle) {
    if (sheetStyle >= dateXf_.size()) sheetStyle = 0;
    if (dateXf_[sheetStyle] < 0) {
      CellStyle s = ws_.style(sheetStyle);
      if (s.numberFormat.empty() || s.numberFormat == "@") s.numberFormat = "yyyy-mm-dd hh:mm:ss";
      dateXf_[sheetStyle] = reg_.add(s);
    }
    return static_cast<std::uint32_t>(dateXf_[sheetStyle]);
  }

  // Every cell a merged range covers is written with the final style of the range's
  // top-left cell, so fills and borders span the whole box.
  void buildCoverage() {
    std::uint64_t budget = kMaxStyledCoverage;
    for (const CellRange& m : detail::WorksheetAccess::effectiveMerges(ws_)) {
      std::uint64_t area = std::uint64_t(m.lastRow - m.firstRow + 1) * (m.lastColumn - m.firstColumn + 1);
      if (area > budget) continue;
      budget -= area;
      const Cell* top = ws_.findCell(m.firstRow, m.firstColumn);
      std::uint32_t style = top ? top->style : 0;
      for (std::uint32_t r = m.firstRow; r <= m.lastRow; ++r) {
        auto& list = coverage_[r];
        for (std::uint32_t c = m.firstColumn; c <= m.lastColumn; ++c)
          if (r != m.firstRow || c != m.firstColumn) list.emplace_back(c, style);
      }
    }
    for (auto& [r, list] : coverage_) std::sort(list.begin(), list.end());
  }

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
    w_.open("dimension").attr("ref", minR ? rangeReference({minR, minC, maxR, maxC}) : std::string("A1")).close();
  }

  // ---- the cells: the one place that appends markup without xml::Writer. The loop runs
  // once per cell (millions in a large sheet) and is most of the time spent writing a
  // workbook, so it skips the writer's element stack and per-attribute calls.

  void cellStart(std::uint32_t row, std::uint32_t col, std::uint32_t xf, const char* type) {
    out_ += "<c r=\"";
    out_ += columnName(col);
    out_ += std::to_string(row);
    out_ += '"';
    if (xf) {
      out_ += " s=\"";
      out_ += std::to_string(xf);
      out_ += '"';
    }
    if (type) {
      out_ += " t=\"";
      out_ += type;
      out_ += '"';
    }
  }

  void writeNumber(double d) {
    out_ += "<v>";
    xml::appendNumber(out_, d);
    out_ += "</v>";
  }

  void writeCell(std::uint32_t row, std::uint32_t col, std::uint32_t style, const CellValue* value) {
    std::string& x = out_;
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
            cellStart(row, col, xfOf(style), "s");
            x += "><v>" + std::to_string(sst_.add(v.text)) + "</v></c>";
            if (!v.target.empty()) links_.emplace_back(cellReference(row, col), v.target);
          } else if constexpr (std::is_same_v<T, Formula>) {
            const FormulaResult& r = v.result;
            const char* type = std::holds_alternative<std::string>(r)  ? "str"
                               : std::holds_alternative<bool>(r)       ? "b"
                               : std::holds_alternative<ErrorValue>(r) ? "e"
                                                                       : nullptr;
            cellStart(row, col, std::holds_alternative<DateValue>(r) ? dateXfOf(style) : xfOf(style), type);
            x += "><f>";
            xml::appendEscaped(x, v.expression, false);
            x += "</f>";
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

  void writeRowStart(std::uint32_t index, const Row* row) {
    out_ += "<row r=\"";
    out_ += std::to_string(index);
    out_ += '"';
    if (row && row->height > 0) {
      out_ += " ht=\"";
      xml::appendNumber(out_, row->height);
      out_ += "\" customHeight=\"1\"";
    }
    if (row && row->hidden) out_ += " hidden=\"1\"";
  }

  void writeRows() {
    const std::vector<Row>& rows = ws_.rows();
    w_.open("sheetData").raw("");
    auto cov = coverage_.begin();
    std::size_t i = 0;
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
        out_ += "/>";
      } else {
        out_ += '>';
        auto c = cells.begin();
        auto k = cover.begin();
        while (c != cells.end() || k != cover.end()) {
          if (k == cover.end() || (c != cells.end() && c->column < k->first)) {
            writeCell(index, c->column, c->style, &c->value);
            ++c;
          } else {
            if (c != cells.end() && c->column == k->first) ++c;  // a covered cell keeps no value of its own
            writeCell(index, k->first, k->second, nullptr);
            ++k;
          }
        }
        out_ += "</row>";
      }
      if (row) ++i;
      if (cov != coverage_.end() && cov->first == index) ++cov;
    }
    w_.close();
  }

  const Worksheet& ws_;
  std::uint32_t number_;
  bool selected_;
  styles::Registry& reg_;
  shared_strings::Table& sst_;
  std::vector<std::int64_t> xf_, dateXf_;
  std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> coverage_;
  std::vector<CellLink> links_;
  xml::Writer w_;
  std::string& out_ = w_.buffer();  // the cell loop's appends
};

}  // namespace

Output write(const Worksheet& ws, std::uint32_t sheetNumber, bool selected, styles::Registry& styles,
             shared_strings::Table& strings) {
  return SheetWriter(ws, sheetNumber, selected, styles, strings).write();
}

void sheetProperties(xml::Writer& w, const Worksheet& ws) {
  if (!ws.pageSetup().fitToPage) return;
  w.open("sheetPr").open("pageSetUpPr").attr("fitToPage", 1).close().close();
}

void sheetViews(xml::Writer& w, const Worksheet& ws, bool selected) {
  w.open("sheetViews").open("sheetView");
  if (!ws.showGridLines()) w.attr("showGridLines", 0);
  if (selected) w.attr("tabSelected", 1);
  w.attr("workbookViewId", 0);
  const std::uint32_t fr = ws.frozenRows(), fc = ws.frozenColumns();
  if (fr || fc) {
    w.open("pane");
    if (fc) w.attr("xSplit", fc);
    if (fr) w.attr("ySplit", fr);
    const std::string topLeft = cellReference(fr + 1, fc + 1);
    const char* pane = fr && fc ? "bottomRight" : fr ? "bottomLeft" : "topRight";
    w.attr("topLeftCell", topLeft).attr("activePane", pane).attr("state", "frozen").close();
    w.open("selection").attr("pane", pane).attr("activeCell", topLeft).attr("sqref", topLeft).close();
  }
  w.close().close();
}

void sheetFormat(xml::Writer& w) { w.open("sheetFormatPr").attr("defaultRowHeight", 15).close(); }

void columns(xml::Writer& w, const Worksheet& ws, const XfOf& xfOf) {
  const auto& cols = ws.columns();
  if (cols.empty()) return;
  w.open("cols");
  auto it = cols.begin();
  while (it != cols.end()) {
    auto first = it;
    auto last = it;
    while (std::next(last) != cols.end() && std::next(last)->first == last->first + 1 &&
           std::next(last)->second.width == first->second.width && std::next(last)->second.style == first->second.style &&
           std::next(last)->second.hidden == first->second.hidden)
      ++last;
    const Column& c = first->second;
    w.open("col").attr("min", first->first).attr("max", last->first).attr("width", c.width > 0 ? c.width : 8.43);
    if (c.style) w.attr("style", xfOf(c.style));
    if (c.hidden) w.attr("hidden", 1);
    if (c.width > 0) w.attr("customWidth", 1);
    w.close();
    it = std::next(last);
  }
  w.close();
}

void autoFilter(xml::Writer& w, const Worksheet& ws) {
  if (ws.autoFilter()) w.open("autoFilter").attr("ref", rangeReference(*ws.autoFilter())).close();
}

void mergeCells(xml::Writer& w, const Worksheet& ws) {
  const auto& merges = detail::WorksheetAccess::effectiveMerges(ws);
  if (merges.empty()) return;
  w.open("mergeCells").attr("count", static_cast<long long>(merges.size()));
  for (const CellRange& m : merges) w.open("mergeCell").attr("ref", rangeReference(m)).close();
  w.close();
}

void hyperlinks(xml::Writer& w, const std::vector<CellLink>& links, package::Relationships& rels) {
  if (links.empty()) return;
  w.open("hyperlinks");
  for (const auto& [ref, target] : links) {
    w.open("hyperlink").attr("ref", ref);
    if (!target.empty() && target[0] == '#') w.attr("location", std::string_view(target).substr(1));
    else w.attr("r:id", rels.add("hyperlink", target, true));
    w.close();
  }
  w.close();
}

void pageMargins(xml::Writer& w) {
  w.open("pageMargins")
      .attr("left", "0.7")
      .attr("right", "0.7")
      .attr("top", "0.75")
      .attr("bottom", "0.75")
      .attr("header", "0.3")
      .attr("footer", "0.3")
      .close();
}

void pageSetup(xml::Writer& w, const Worksheet& ws) {
  const PageSetup& ps = ws.pageSetup();
  if (!ps.paperSize && ps.orientation == Orientation::Default && !ps.fitToPage) return;
  w.open("pageSetup");
  if (ps.paperSize) w.attr("paperSize", ps.paperSize);
  if (ps.orientation != Orientation::Default)
    w.attr("orientation", ps.orientation == Orientation::Landscape ? "landscape" : "portrait");
  if (ps.fitToPage) w.attr("fitToWidth", ps.fitToWidth).attr("fitToHeight", ps.fitToHeight);
  w.close();
}

void legacyDrawing(xml::Writer& w, const Worksheet& ws, std::uint32_t sheetNumber, package::Relationships& rels) {
  if (ws.notes().empty()) return;
  const std::string sheet = package::spreadsheetPart(package::SpreadsheetPart::Worksheet, sheetNumber).name;
  const auto target = [&](package::SpreadsheetPart part) {
    return package::relativeTarget(sheet, package::spreadsheetPart(part, sheetNumber).name);
  };
  rels.add("comments", target(package::SpreadsheetPart::Comments));
  w.open("legacyDrawing").attr("r:id", rels.add("vmlDrawing", target(package::SpreadsheetPart::VmlDrawing))).close();
}

}  // namespace velmora::ooxml::worksheet_part
