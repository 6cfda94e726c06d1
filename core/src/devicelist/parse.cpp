// The device sheet rules: heading row, required columns, row checks, rack occupancy.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>

#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

using ooxml::CellValue;

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the character starting at s[i] may be white space: exact for ASCII and for
// well-formed two- and three-byte sequences (all white space lies below U+10000);
// anything else answers "may be", and the caller trims the slow way.
bool spaceAt(const std::string& s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return isAsciiSpace(s[i]);
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80
               ? static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F)
               : char32_t(0xFFFFFFFF);
  };
  if ((b0 & 0xE0) == 0xC0) {
    const char32_t c1 = cont(1);
    return c1 == 0xFFFFFFFF || text::isSpace(((b0 & 0x1F) << 6) | c1);
  }
  if ((b0 & 0xF0) == 0xE0) {
    const char32_t c1 = cont(1), c2 = cont(2);
    return c1 == 0xFFFFFFFF || c2 == 0xFFFFFFFF || text::isSpace(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
  }
  return (b0 & 0xF8) != 0xF0;  // a four-byte character is never white space
}

// Most cells need no trimming, which their first and last characters tell.
bool needsTrim(const std::string& s) {
  if (s.empty()) return false;
  std::size_t last = s.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80) --last;
  return spaceAt(s, 0) || spaceAt(s, last);
}

std::string trimmed(const std::string& s) { return needsTrim(s) ? text::trim(s) : s; }

// Whether the cell text would be empty, without building it.
bool hasText(const CellValue& value);

struct TextOf {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const std::string& s) const { return trimmed(s); }
  std::string operator()(double d) const { return text::numberToText(d); }
  std::string operator()(bool b) const { return b ? "true" : "false"; }
  std::string operator()(const ooxml::DateValue&) const { return {}; }
  std::string operator()(const ooxml::ErrorValue&) const { return {}; }
  std::string operator()(const ooxml::RichText& rich) const {
    std::string joined;
    for (const auto& run : rich.runs) joined += run.text;
    return text::trim(joined);
  }
  std::string operator()(const ooxml::Hyperlink& link) const { return trimmed(link.text); }
  std::string operator()(const ooxml::Formula& formula) const {
    // A cached date or error value reads as empty, like a date or error entered directly.
    return std::visit(
        [this](const auto& result) -> std::string {
          using T = std::decay_t<decltype(result)>;
          if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, ooxml::DateValue> ||
                        std::is_same_v<T, ooxml::ErrorValue>)
            return {};
          else
            return (*this)(result);
        },
        formula.result);
  }
};

bool hasText(const CellValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) {
    for (char c : *s)
      if (static_cast<unsigned char>(c) < 0x80 && !isAsciiSpace(c)) return true;
    if (s->empty()) return false;
  } else if (std::holds_alternative<double>(value) || std::holds_alternative<bool>(value)) {
    return true;
  } else if (std::holds_alternative<std::monostate>(value) || std::holds_alternative<ooxml::DateValue>(value) ||
             std::holds_alternative<ooxml::ErrorValue>(value)) {
    return false;
  }
  return !cellText(value).empty();
}

// Claimed U intervals of one rack, keyed by their start; intervals never overlap.
struct Claim {
  std::int64_t end;
  std::uint32_t row;
};
using Occupancy = std::map<std::int64_t, Claim>;

// The rows already holding any position of [start, end], in the order their positions
// are first met going up from start.
std::vector<std::uint32_t> collidingRows(const Occupancy& claims, std::int64_t start, std::int64_t end) {
  std::vector<std::uint32_t> rows;
  auto it = claims.upper_bound(start);
  if (it != claims.begin()) {
    auto prev = std::prev(it);
    if (prev->second.end >= start) rows.push_back(prev->second.row);
  }
  for (; it != claims.end() && it->first <= end; ++it) rows.push_back(it->second.row);
  return rows;
}

std::string joinRows(const std::vector<std::uint32_t>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(rows[i]);
  }
  return out;
}

}  // namespace

std::string cellText(const ooxml::CellValue& value) { return std::visit(TextOf{}, value); }

namespace {

// The cell text of a value the caller may take: a plain text that needs no trimming is
// moved out (the value is left empty), anything else is copied as cellText does.
std::string takeCellText(CellValue& value) {
  if (auto* s = std::get_if<std::string>(&value); s && !needsTrim(*s)) return std::move(*s);
  return cellText(value);
}

}  // namespace

std::optional<std::int64_t> parseUPosition(const ooxml::CellValue& value) {
  constexpr std::int64_t kMaxSafe = 9007199254740991;  // 2^53 − 1
  // A number cell (most U positions) without its text: the text of a finite number is all
  // digits exactly when it is a whole number from 0 (−0 reads "0") to below 10^21, and
  // every one above 2^53 − 1 is refused anyway.
  if (const double* d = std::get_if<double>(&value)) {
    if (*d >= 0 && *d <= static_cast<double>(kMaxSafe) && std::floor(*d) == *d) return static_cast<std::int64_t>(*d);
    return std::nullopt;
  }
  const std::string s = cellText(value);
  if (!text::isAsciiDigits(s)) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    n = n * 10 + (c - '0');
    if (n > kMaxSafe) return std::nullopt;
  }
  return n;
}

const ooxml::Worksheet* findDeviceSheet(const ooxml::Workbook& workbook) {
  for (const auto& sheet : workbook.worksheets)
    if (isDeviceSheetName(sheet.name())) return &sheet;
  return nullptr;
}

namespace {

// With takeTexts the device texts move out of the sheet's cells: the caller owns the
// sheet (not const), gives it up, and no value shows at more than one position.
DiagramData parseSheet(const ooxml::Worksheet* sheet, double maxU, std::string_view language, bool takeTexts) {
  const std::string_view lang = normalizeLanguage(language);
  std::vector<std::string> issues;
  auto add = [&](std::string_view key, const MessageParams& params = {}) {
    issues.push_back(translate(key, lang, params));
  };
  auto heading = [&](std::string_view canonical) { return localizeHeader(canonical, lang); };

  if (!sheet) throw InputError({translate("找不到“设备列表”工作表。请使用附件格式，并保留此工作表名称。", lang)});

  // Heading row: canonical key → column (a later duplicate replaces the earlier one).
  // A heading cell whose text is empty (spaces only, a date, an error value) names no
  // column and takes no part.
  std::unordered_map<std::string, std::uint32_t> columns;
  sheet->forEachValue(1, [&](std::uint32_t column, const CellValue& value) {
    const std::string title = cellText(value);
    if (title.empty()) return true;
    std::string key = canonicalHeader(title);
    if (columns.contains(key)) add("第 1 行：“{name}”列重复。", {{"name", localizeHeader(key, lang)}});
    columns[std::move(key)] = column;
    return true;
  });
  for (auto required : requiredColumns)
    if (!columns.contains(std::string(required))) add("第 1 行：缺少必填列“{name}”。", {{"name", heading(required)}});
  // A heading merged across a whole row repeats itself in every column; the list stays
  // within the same 100 issues and notice as the rows'.
  if (issues.size() > maxIssues) {
    issues.resize(maxIssues);
    add("错误超过 100 条，仅显示前 100 条。");
  }
  if (!issues.empty()) throw InputError(std::move(issues));

  // The eight columns read from each row, in this slot order.
  enum Slot { kType, kName, kRack, kStart, kEnd, kModel, kSerial, kDescription, kSlots };
  constexpr std::string_view kSlotColumns[kSlots] = {"设备类型", "设备名称", "机柜名称", "开始U位",
                                                     "结束U位",  "型号",     "序列号",   "设备说明"};
  std::array<std::uint32_t, kSlots> slotColumn{};
  for (int i = 0; i < kSlots; ++i)
    if (auto it = columns.find(std::string(kSlotColumns[i])); it != columns.end()) slotColumn[i] = it->second;
  const std::uint32_t lastSlotColumn = *std::max_element(slotColumn.begin(), slotColumn.end());

  const std::uint32_t rowCount = sheet->rowCount();
  const std::uint32_t lastRow = std::min<std::uint32_t>(rowCount, maxDeviceRows + 1);
  if (rowCount > maxDeviceRows + 1) add("设备行数超过 {n} 行，请拆分文件。", {{"n", maxDeviceRows}});

  const std::string typeName = heading("设备类型"), nameName = heading("设备名称"), rackName = heading("机柜名称"),
                    startName = heading("开始U位"), endName = heading("结束U位");
  const std::string uText = text::numberToText(maxU);
  static const CellValue kNoValue{};

  std::vector<Device> devices;
  devices.reserve(lastRow);
  std::unordered_map<std::string, Occupancy> racks;
  // The rack of the row before: a list mostly runs through one rack after another.
  std::pair<const std::string, Occupancy>* lastRack = nullptr;
  // Without merged ranges the values of a row are those of its own cells, which are
  // visited in place, walking the sheet's rows along (they are in order).
  const bool unmerged = sheet->mergedRanges().empty();
  const std::vector<ooxml::Row>& sheetRows = sheet->rows();
  auto sheetRow = sheetRows.begin();
  for (std::uint32_t r = 2; r <= lastRow; ++r) {
    // One pass over the row's cells: the blank test and the values of the read columns.
    std::array<const CellValue*, kSlots> slot;
    slot.fill(&kNoValue);
    bool blank = true;
    auto visit = [&](std::uint32_t column, const CellValue& value) {
      if (blank && hasText(value)) blank = false;
      for (int i = 0; i < kSlots; ++i)
        if (slotColumn[i] == column) slot[i] = &value;
      // Past the last read column only the blank test needs more cells.
      return blank || column < lastSlotColumn;
    };
    if (unmerged) {
      while (sheetRow != sheetRows.end() && sheetRow->index < r) ++sheetRow;
      if (sheetRow != sheetRows.end() && sheetRow->index == r)
        for (const ooxml::Cell& cell : sheetRow->cells)
          if (ooxml::hasValue(cell.value) && !visit(cell.column, cell.value)) break;
    } else {
      sheet->forEachValue(r, visit);
    }
    if (blank) continue;
    auto read = [&](Slot i) {
      // Only a text moves, so the shared empty value (kNoValue) is never written.
      return text::replaceControls(takeTexts ? takeCellText(const_cast<CellValue&>(*slot[i])) : cellText(*slot[i]));
    };

    std::string type = read(kType), name = read(kName), rack = read(kRack);
    const auto start = parseUPosition(*slot[kStart]);
    const auto end = parseUPosition(*slot[kEnd]);
    if (type.empty()) add("第 {row} 行：{name}不能为空。", {{"row", r}, {"name", typeName}});
    if (name.empty()) add("第 {row} 行：{name}不能为空。", {{"row", r}, {"name", nameName}});
    if (rack.empty()) add("第 {row} 行：{name}不能为空。", {{"row", r}, {"name", rackName}});
    if (!start) add("第 {row} 行：{name}必须是正整数。", {{"row", r}, {"name", startName}});
    if (!end) add("第 {row} 行：{name}必须是正整数。", {{"row", r}, {"name", endName}});

    bool rangeValid = false;
    if (start && end) {
      if (*start < 1 || static_cast<double>(*end) > maxU || *start > *end) {
        add("第 {row} 行：U 位范围 {start}–{end} 无效，需满足 1 ≤ 开始 ≤ 结束 ≤ {u}。",
            {{"row", r}, {"start", *start}, {"end", *end}, {"u", uText}});
      } else {
        rangeValid = true;
        if (!rack.empty()) {
          if (!lastRack || lastRack->first != rack) lastRack = &*racks.try_emplace(rack).first;
          Occupancy& claims = lastRack->second;
          const auto colliding = collidingRows(claims, *start, *end);
          if (!colliding.empty()) {
            add("第 {row} 行：{rack} 的 U{start}–U{end} 与第 {rows} 行设备重叠。",
                {{"row", r}, {"rack", rack}, {"start", *start}, {"end", *end}, {"rows", joinRows(colliding)}});
          } else {
            claims.emplace(*start, Claim{*end, r});
          }
        }
      }
    }

    if (!type.empty() && !name.empty() && !rack.empty() && rangeValid && *end <= INT_MAX) {
      Device d;
      d.type = std::move(type);
      d.name = std::move(name);
      d.rack = std::move(rack);
      d.start = static_cast<int>(*start);
      d.end = static_cast<int>(*end);
      d.description = read(kDescription);
      d.model = read(kModel);
      d.serial = read(kSerial);
      d.sourceRow = static_cast<int>(r);
      devices.push_back(std::move(d));
    }

    if (issues.size() > maxIssues) {
      issues.resize(maxIssues);
      add("错误超过 100 条，仅显示前 100 条。");
      break;
    }
  }

  if (devices.empty() && issues.empty()) add("“设备列表”没有设备数据。请从第 2 行开始填写。");
  if (!issues.empty()) throw InputError(std::move(issues));
  return makeDiagramData(std::move(devices));
}

}  // namespace

DiagramData parseDeviceSheet(const ooxml::Worksheet* sheet, double maxU, std::string_view language) {
  return parseSheet(sheet, maxU, language, false);
}

DiagramData parseDeviceWorkbook(ooxml::Workbook&& workbook, double maxU, std::string_view language) {
  const ooxml::Worksheet* sheet = findDeviceSheet(workbook);
  // A merged range shows its top-left value at every position it covers, so the texts
  // stay where the sheet has one.
  return parseSheet(sheet, maxU, language, sheet && sheet->mergedRanges().empty());
}

}  // namespace velmora
