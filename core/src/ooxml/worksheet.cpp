// The worksheet model: sparse rows, merged-range lookup and the style table.
#include "velmora/ooxml/worksheet.hpp"

#include <algorithm>
#include <queue>
#include <stdexcept>

#include "ooxml/worksheet_access.hpp"

namespace velmora::ooxml {

namespace {

const CellValue kNoValue{};

void checkPosition(std::uint32_t row, std::uint32_t column) {
  if (row == 0 || row > kMaxRows) throw std::out_of_range("row " + std::to_string(row) + " is outside the sheet");
  if (column == 0 || column > kMaxColumns)
    throw std::out_of_range("column " + std::to_string(column) + " is outside the sheet");
}

std::string styleKey(const CellStyle& s) {
  std::string k;
  k.reserve(96);
  auto add = [&k](std::string_view v) {
    k += v;
    k += '\x1f';
  };
  add(s.font.name);
  // The size's exact bits: sizes are written unrounded, so two sizes that differ only far
  // behind the decimal point are still two styles.
  k.append(reinterpret_cast<const char*>(&s.font.size), sizeof s.font.size);
  k += '\x1f';
  k += static_cast<char>('0' + s.font.bold);
  k += static_cast<char>('0' + s.font.italic);
  k += static_cast<char>('0' + static_cast<int>(s.font.underline));
  add(s.font.color);
  add(s.fill.solidColor);
  for (const BorderSide* b : {&s.border.left, &s.border.right, &s.border.top, &s.border.bottom}) {
    k += static_cast<char>('0' + static_cast<int>(b->style));
    add(b->color);
  }
  k += static_cast<char>('0' + static_cast<int>(s.alignment.horizontal));
  k += static_cast<char>('0' + static_cast<int>(s.alignment.vertical));
  k += static_cast<char>('0' + s.alignment.wrapText);
  add(s.numberFormat);
  return k;
}

}  // namespace

// Merged ranges made disjoint and indexed by row: ranges sorted by first row with a
// segment tree of the largest last row, so the ranges covering one row are found in
// O(log n + answers).
struct Worksheet::MergeIndex {
  std::vector<CellRange> ranges;     // effective (disjoint) ranges, sorted by firstRow
  std::vector<std::uint32_t> tree;   // max lastRow per node
  std::size_t size = 1;

  explicit MergeIndex(const std::vector<CellRange>& all) {
    ranges = disjoint(all);
    while (size < ranges.size()) size <<= 1;
    tree.assign(2 * size, 0);
    for (std::size_t i = 0; i < ranges.size(); ++i) tree[size + i] = ranges[i].lastRow;
    for (std::size_t i = size - 1; i > 0; --i) tree[i] = std::max(tree[2 * i], tree[2 * i + 1]);
  }

  // Keeps the ranges that overlap no range kept before them (sweep by first row).
  static std::vector<CellRange> disjoint(const std::vector<CellRange>& all) {
    std::vector<CellRange> sorted(all);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CellRange& a, const CellRange& b) { return a.firstRow < b.firstRow; });
    std::vector<CellRange> kept;
    kept.reserve(sorted.size());
    // Active kept ranges by first column; expiry by last row.
    std::map<std::uint32_t, CellRange> active;
    using Exp = std::pair<std::uint32_t, std::uint32_t>;  // lastRow, firstColumn
    std::priority_queue<Exp, std::vector<Exp>, std::greater<Exp>> expiry;
    for (const CellRange& r : sorted) {
      while (!expiry.empty() && expiry.top().first < r.firstRow) {
        active.erase(expiry.top().second);
        expiry.pop();
      }
      auto it = active.upper_bound(r.lastColumn);  // first with firstColumn > r.lastColumn
      if (it != active.begin()) {
        auto prev = std::prev(it);
        if (prev->second.lastColumn >= r.firstColumn) continue;  // overlaps a kept range
      }
      active.emplace(r.firstColumn, r);
      expiry.emplace(r.lastRow, r.firstColumn);
      kept.push_back(r);
    }
    return kept;
  }

  // Ranges covering a row, sorted by first column.
  void covering(std::uint32_t row, std::vector<const CellRange*>& out) const {
    out.clear();
    if (ranges.empty()) return;
    auto end = static_cast<std::size_t>(
        std::upper_bound(ranges.begin(), ranges.end(), row,
                         [](std::uint32_t r, const CellRange& m) { return r < m.firstRow; }) -
        ranges.begin());
    if (end == 0) return;
    collect(1, 0, size, end, row, out);
    std::sort(out.begin(), out.end(),
              [](const CellRange* a, const CellRange* b) { return a->firstColumn < b->firstColumn; });
  }

  void collect(std::size_t node, std::size_t lo, std::size_t hi, std::size_t end, std::uint32_t row,
               std::vector<const CellRange*>& out) const {
    if (lo >= end || tree[node] < row) return;
    if (hi - lo == 1) {
      out.push_back(&ranges[lo]);
      return;
    }
    std::size_t mid = (lo + hi) / 2;
    collect(2 * node, lo, mid, end, row, out);
    collect(2 * node + 1, mid, hi, end, row, out);
  }
};

Worksheet::Worksheet() : Worksheet(std::string{}) {}
Worksheet::Worksheet(std::string name) : name_(std::move(name)) {
  styles_.emplace_back();
  styleIndex_.emplace(styleKey(styles_[0]), 0);
}
Worksheet::Worksheet(const Worksheet&) = default;
Worksheet::Worksheet(Worksheet&&) noexcept = default;
Worksheet& Worksheet::operator=(const Worksheet&) = default;
Worksheet& Worksheet::operator=(Worksheet&&) noexcept = default;
Worksheet::~Worksheet() = default;

Worksheet::Lookups::Lookups() = default;
Worksheet::Lookups::Lookups(const Lookups&) {}
Worksheet::Lookups::Lookups(Lookups&&) noexcept = default;
Worksheet::Lookups& Worksheet::Lookups::operator=(const Lookups&) {
  reset();
  return *this;
}
Worksheet::Lookups& Worksheet::Lookups::operator=(Lookups&&) noexcept = default;
Worksheet::Lookups::~Lookups() = default;

void Worksheet::Lookups::reset() {
  mergeIndex.reset();
  columnCount.reset();
}

void Worksheet::invalidate() { lookups_.reset(); }

const Worksheet::MergeIndex& Worksheet::mergeIndex() const {
  if (!lookups_.mergeIndex) lookups_.mergeIndex = std::make_unique<MergeIndex>(merges_);
  return *lookups_.mergeIndex;
}

const Row* Worksheet::findRow(std::uint32_t row) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const Row& r, std::uint32_t i) { return r.index < i; });
  return it != rows_.end() && it->index == row ? &*it : nullptr;
}

const Cell* Worksheet::findCell(std::uint32_t row, std::uint32_t column) const {
  const Row* r = findRow(row);
  if (!r) return nullptr;
  auto it = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                             [](const Cell& c, std::uint32_t i) { return c.column < i; });
  return it != r->cells.end() && it->column == column ? &*it : nullptr;
}

std::uint32_t Worksheet::rowCount() const {
  std::uint32_t n = rows_.empty() ? 0 : rows_.back().index;
  for (const CellRange& m : mergeIndex().ranges) n = std::max(n, m.lastRow);
  return n;
}

template <class F>
void Worksheet::visitValues(std::uint32_t row, F&& fn) const {
  const Row* r = findRow(row);
  static const std::vector<Cell> kNoCells;
  const std::vector<Cell>& cells = r ? r->cells : kNoCells;
  auto cell = cells.begin();
  if (!merges_.empty()) {
    std::vector<const CellRange*> cover;
    mergeIndex().covering(row, cover);
    for (const CellRange* m : cover) {
      for (; cell != cells.end() && cell->column < m->firstColumn; ++cell)
        if (hasValue(cell->value) && !fn(cell->column, cell->value)) return;
      while (cell != cells.end() && cell->column <= m->lastColumn) ++cell;
      const Cell* top = findCell(m->firstRow, m->firstColumn);
      if (top && hasValue(top->value))
        for (std::uint32_t c = m->firstColumn; c <= m->lastColumn; ++c)
          if (!fn(c, top->value)) return;
    }
  }
  for (; cell != cells.end(); ++cell)
    if (hasValue(cell->value) && !fn(cell->column, cell->value)) return;
}

void Worksheet::forEachValue(std::uint32_t row,
                             const std::function<bool(std::uint32_t, const CellValue&)>& fn) const {
  visitValues(row, fn);
}

std::vector<RowCell> Worksheet::cellsWithValue(std::uint32_t row) const {
  std::vector<RowCell> out;
  if (const Row* r = findRow(row)) out.reserve(r->cells.size());
  visitValues(row, [&out](std::uint32_t c, const CellValue& v) {
    out.push_back(RowCell{c, &v});
    return true;
  });
  return out;
}

std::optional<CellRange> Worksheet::mergedRangeAt(std::uint32_t row, std::uint32_t column) const {
  std::vector<const CellRange*> cover;
  mergeIndex().covering(row, cover);
  for (const CellRange* m : cover)
    if (m->contains(row, column)) return *m;
  return std::nullopt;
}

const CellValue& Worksheet::valueAt(std::uint32_t row, std::uint32_t column) const {
  if (!merges_.empty()) {
    if (auto m = mergedRangeAt(row, column)) {
      row = m->firstRow;
      column = m->firstColumn;
    }
  }
  const Cell* c = findCell(row, column);
  return c ? c->value : kNoValue;
}

std::uint32_t Worksheet::lastCellColumn(std::uint32_t row) const {
  std::uint32_t last = 0;
  if (const Row* r = findRow(row); r && !r->cells.empty()) last = r->cells.back().column;
  std::vector<const CellRange*> cover;
  mergeIndex().covering(row, cover);
  for (const CellRange* m : cover) last = std::max(last, m->lastColumn);
  return last;
}

std::uint32_t Worksheet::columnCount() const {
  if (lookups_.columnCount) return *lookups_.columnCount;
  std::uint32_t best = 0;
  for (const Row& r : rows_) {
    bool any = false;
    visitValues(r.index, [&any](std::uint32_t, const CellValue&) {
      any = true;
      return false;
    });
    if (any) best = std::max(best, lastCellColumn(r.index));
  }
  // Rows the sheet does not hold but merged ranges reach: the set of covering ranges
  // only changes where a range starts or ends, so those rows are enough.
  const MergeIndex& index = mergeIndex();
  std::vector<const CellRange*> cover;
  auto considerRow = [&](std::uint32_t row) {
    index.covering(row, cover);
    bool valued = false;
    std::uint32_t last = 0;
    for (const CellRange* m : cover) {
      last = std::max(last, m->lastColumn);
      const Cell* top = findCell(m->firstRow, m->firstColumn);
      if (top && hasValue(top->value)) valued = true;
    }
    if (valued) best = std::max(best, last);
  };
  for (const CellRange& m : index.ranges) {
    considerRow(m.firstRow);
    if (m.lastRow < kMaxRows) considerRow(m.lastRow + 1);
  }
  lookups_.columnCount = best;
  return best;
}

Row& Worksheet::markRow(std::uint32_t row) {
  if (row == 0 || row > kMaxRows) throw std::out_of_range("row " + std::to_string(row) + " is outside the sheet");
  if (rows_.empty() || rows_.back().index < row) {
    invalidate();
    rows_.push_back(Row{row, 0, false, {}});
    return rows_.back();
  }
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const Row& r, std::uint32_t i) { return r.index < i; });
  if (it == rows_.end() || it->index != row) {
    invalidate();
    it = rows_.insert(it, Row{row, 0, false, {}});
  }
  return *it;
}

Cell& Worksheet::cellAt(std::uint32_t row, std::uint32_t column) {
  if (column == 0 || column > kMaxColumns)
    throw std::out_of_range("column " + std::to_string(column) + " is outside the sheet");
  Row& r = markRow(row);
  invalidate();
  if (r.cells.empty() || r.cells.back().column < column) {
    r.cells.push_back(Cell{column, 0, {}});
    return r.cells.back();
  }
  auto it = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                             [](const Cell& c, std::uint32_t i) { return c.column < i; });
  if (it == r.cells.end() || it->column != column) it = r.cells.insert(it, Cell{column, 0, {}});
  return *it;
}

void Worksheet::setValue(std::uint32_t row, std::uint32_t column, CellValue value) {
  cellAt(row, column).value = std::move(value);
}

void Worksheet::setStyle(std::uint32_t row, std::uint32_t column, const CellStyle& style) {
  setStyleId(row, column, addStyle(style));
}

void Worksheet::setStyleId(std::uint32_t row, std::uint32_t column, std::uint32_t styleId) {
  cellAt(row, column).style = styleId < styles_.size() ? styleId : 0;
}

void Worksheet::setCell(std::uint32_t row, std::uint32_t column, CellValue value, const CellStyle& style) {
  std::uint32_t id = addStyle(style);
  Cell& c = cellAt(row, column);
  c.value = std::move(value);
  c.style = id;
}

void Worksheet::setRowHeight(std::uint32_t row, double points) { markRow(row).height = points; }

void Worksheet::merge(const CellRange& range) {
  if (range.firstRow == 0 || range.firstColumn == 0 || range.firstRow > range.lastRow ||
      range.firstColumn > range.lastColumn || range.lastRow > kMaxRows || range.lastColumn > kMaxColumns)
    throw std::out_of_range("merged range " + rangeReference(range) + " is outside the sheet");
  if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn) return;
  merges_.push_back(range);
  invalidate();
}

void Worksheet::setColumnWidth(std::uint32_t column, double width) {
  checkPosition(1, column);
  columns_[column].width = width;
}

void Worksheet::setColumnStyle(std::uint32_t column, const CellStyle& style) {
  checkPosition(1, column);
  columns_[column].style = addStyle(style);
}

void Worksheet::setNote(std::uint32_t row, std::uint32_t column, std::string text, std::string author) {
  checkPosition(row, column);
  // Notes by position, so a sheet with thousands of notes is not searched once per note.
  // The index is rebuilt when the notes were changed without it (the reader fills them
  // in bulk).
  if (noteIndex_.size() != notes_.size()) {
    noteIndex_.clear();
    for (std::size_t i = 0; i < notes_.size(); ++i)
      noteIndex_.emplace((std::uint64_t{notes_[i].row} << 32) | notes_[i].column, i);
  }
  auto [it, inserted] = noteIndex_.emplace((std::uint64_t{row} << 32) | column, notes_.size());
  if (!inserted) {
    Note& n = notes_[it->second];
    n.text = std::move(text);
    n.author = std::move(author);
    return;
  }
  notes_.push_back(Note{row, column, std::move(text), std::move(author)});
}

std::uint32_t Worksheet::addStyle(const CellStyle& style) {
  auto [it, inserted] = styleIndex_.emplace(styleKey(style), static_cast<std::uint32_t>(styles_.size()));
  if (inserted) styles_.push_back(style);
  return it->second;
}

const CellStyle& Worksheet::style(std::uint32_t id) const { return styles_[id < styles_.size() ? id : 0]; }

const CellStyle& Worksheet::styleAt(std::uint32_t row, std::uint32_t column) const {
  const Cell* c = findCell(row, column);
  return style(c ? c->style : 0);
}

const std::vector<CellRange>& detail::WorksheetAccess::effectiveMerges(const Worksheet& w) {
  return w.mergeIndex().ranges;
}

Worksheet& Workbook::addWorksheet(std::string name) {
  worksheets.emplace_back(std::move(name));
  return worksheets.back();
}

const Worksheet* Workbook::findWorksheet(std::string_view name) const {
  for (const Worksheet& w : worksheets)
    if (w.name() == name) return &w;
  return nullptr;
}

}  // namespace velmora::ooxml
