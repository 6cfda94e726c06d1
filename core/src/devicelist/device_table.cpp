// The table form of a device sheet: reading a workbook into a table of texts and
// building a validated device-list workbook from one.
#include "velmora/device_table.hpp"

#include <algorithm>
#include <cstdlib>

#include "velmora/devicelist.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

[[noreturn]] void fail(std::string_view message, std::string_view language, const MessageParams& params = {}) {
  throw InputError({translate(message, language, params)});
}

// Every problem goes into a single InputError, so a caller can show them all at once. It runs
// before the typed views languageCode and capacity are used, which mean something only for a valid
// record.
void requireValid(const Settings& settings) {
  std::vector<std::string> problems = validateSettings(settings);
  if (!problems.empty()) throw InputError(std::move(problems));
}

// These texts are the message keys that fail hands to translate, so changing one here also changes
// what is looked up.
constexpr std::string_view kInvalidData = "编辑数据格式无效，请重新打开编辑窗口。";
constexpr std::string_view kOutOfRange = "编辑表格的行数或列数超出支持范围。";
constexpr std::string_view kColumnsMismatch = "编辑数据列数不匹配，请重新打开编辑窗口。";

// A loosely typed heading or cell as text, the way the pages' String() writes it; null
// (or missing) is the empty text.
std::string looseText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    // Integers pass through double as well, so a whole number beyond 2^53 may lose its last
    // digits, just as it would in JavaScript.
    case Json::value_t::number_float: return text::numberToText(value.get<double>());
    // Elements are converted recursively and joined with commas, and a null element leaves nothing
    // between its commas: [1, null, "a"] becomes "1,,a".
    case Json::value_t::array: {
      std::string out;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        out += looseText(value[i]);
      }
      return out;
    }
    default: return "[object Object]";
  }
}

// Checks shape and size before copying anything. The settings must already be valid, because the
// language of the error messages is taken from them.
DeviceTable tableFromJson(const Json& table, const Settings& settings) {
  const std::string_view lang = settings.languageCode();
  // The contains tests come first so that the const lookups after them only meet keys that exist.
  if (!table.is_object() || !table.contains("headers") || !table.contains("rows") || !table["headers"].is_array() ||
      !table["rows"].is_array())
    fail(kInvalidData, lang);
  const Json& headers = table["headers"];
  const Json& rows = table["rows"];
  // At least one heading is required, while an empty rows array is accepted. The heading row is
  // not part of the row limit.
  if (headers.empty() || headers.size() > maxTableColumns || rows.size() > maxTableRows) fail(kOutOfRange, lang);
  DeviceTable out;
  if (table.contains("sourceSheetName")) out.sourceSheetName = looseText(table["sourceSheetName"]);
  for (const Json& h : headers) out.headers.push_back(looseText(h));
  out.rows.reserve(rows.size());
  for (const Json& row : rows) {
    // A row may be shorter than the headings and is kept short; buildDeviceWorkbook then writes
    // nothing for the missing cells. A longer row has values without a heading, so it is refused
    // rather than cut.
    if (!row.is_array() || row.size() > headers.size()) fail(kColumnsMismatch, lang);
    std::vector<std::string>& cells = out.rows.emplace_back();
    cells.reserve(row.size());
    for (const Json& cell : row) cells.push_back(looseText(cell));
  }
  return out;
}

// The comparison is made on the result of canonicalHeader, which lets buildDeviceWorkbook pass a
// heading it has already localized.
bool isUColumn(std::string_view heading) {
  std::string canonical = canonicalHeader(heading);
  return canonical == "开始U位" || canonical == "结束U位";
}

}  // namespace

TableColumnRole tableColumnRole(std::string_view heading) {
  const std::string canonical = canonicalHeader(heading);
  const bool required = std::find(requiredColumns.begin(), requiredColumns.end(), canonical) != requiredColumns.end();
  return {.uColumn = isUColumn(heading), .required = required};
}

DeviceTable newDeviceTable(std::string_view language) {
  language = normalizeLanguage(language);
  DeviceTable table;
  table.sourceSheetName = std::string(sheetName(SheetKey::equipment, language));
  for (std::string_view c : requiredColumns) table.headers.push_back(localizeHeader(c, language));
  for (std::string_view c : optionalColumns) table.headers.push_back(localizeHeader(c, language));
  // Adds one row of as many empty strings as there are headings, so a new table starts with a
  // blank line to fill in. If it stays blank, buildDeviceWorkbook skips it.
  table.rows.emplace_back(table.headers.size());
  return table;
}

DeviceTable readDeviceTable(std::span<const std::uint8_t> bytes, std::string_view language) {
  language = normalizeLanguage(language);
  // The size is checked before the bytes are unpacked and parsed.
  checkImportSize(bytes.size(), language);
  const ooxml::Workbook book = loadDeviceWorkbook(bytes, language);
  const ooxml::Worksheet* sheet = findDeviceSheet(book);
  // When no device sheet is recognised, the first worksheet is opened instead, so reading fails
  // here only for a workbook without worksheets.
  if (!sheet && !book.worksheets.empty()) sheet = &book.worksheets.front();
  if (!sheet) fail("Excel 文件中没有可编辑的工作表。", language);

  const std::uint32_t columns = sheet->columnCount();
  if (columns > maxTableColumns)
    fail("工作表超过 {n} 列，无法在编辑窗口中完整显示。", language, {{"n", maxTableColumns}});
  const std::uint32_t rowCount = sheet->rowCount();
  // The extra one is the heading row. rowCount also includes rows without cells, so blank rows use
  // up the limit even though the loop below drops them.
  if (rowCount > maxTableRows + 1) fail("设备行数超过 {n} 行，请拆分文件后编辑。", language, {{"n", maxTableRows}});
  // columnCount looks only at rows holding a value, so a heading row with nothing but styled cells
  // must be measured separately. With values up to column 6 and a styled empty cell in H1, the
  // width is 8 and the last two headings are empty texts.
  const std::uint32_t width = std::max(columns, sheet->lastCellColumn(1));
  // Row 1 counts even with styled cells only, so the width gets the same limit: one
  // styled cell far to the right would otherwise widen every row to it.
  if (width > maxTableColumns)
    fail("工作表超过 {n} 列，无法在编辑窗口中完整显示。", language, {{"n", maxTableColumns}});
  if (width == 0) fail("工作表没有列，请先按示例表格填写表头。", language);

  DeviceTable table;
  table.sourceSheetName = sheet->name();
  // valueAt applies the merged-cell rule, so a heading merged over A1:C1 is repeated in all three
  // columns. Data rows work the same way: a rack name merged over four rows appears in each of
  // them.
  for (std::uint32_t c = 1; c <= width; ++c) table.headers.push_back(cellText(sheet->valueAt(1, c)));
  for (std::uint32_t r = 2; r <= rowCount; ++r) {
    std::vector<std::string> cells;
    cells.reserve(width);
    bool any = false;
    for (std::uint32_t c = 1; c <= width; ++c) {
      cells.push_back(cellText(sheet->valueAt(r, c)));
      any = any || !cells.back().empty();
    }
    // Blank rows are left out, so a table row's position does not give its sheet row: with rows 2
    // and 4 filled, the table holds two adjacent rows.
    if (any) table.rows.push_back(std::move(cells));
  }
  return table;
}

// Writes the table into a fresh sheet and then parses that same sheet, so the returned diagram
// data is derived from the very cells the workbook holds.
BuiltDeviceWorkbook buildDeviceWorkbook(const DeviceTable& table, const Settings& settings) {
  requireValid(settings);
  const std::string_view lang = settings.languageCode();
  // The limits are repeated here because this overload can be called with a table that never went
  // through tableFromJson.
  if (table.headers.empty() || table.headers.size() > maxTableColumns || table.rows.size() > maxTableRows)
    fail(kOutOfRange, lang);

  ooxml::Workbook book;
  book.properties.creator = translate("Velmora", lang);
  // The reference points into the book's worksheet vector, so adding another worksheet while it is
  // in use could leave it dangling.
  ooxml::Worksheet& sheet = book.addWorksheet(std::string(sheetName(SheetKey::equipment, lang)));
  sheet.freeze(1);

  // Heading row: localized headings, the heading style, widths from the heading lengths.
  ooxml::CellStyle headingStyle;
  headingStyle.font = exports::exportFont(true, "FFFFFF", 10);
  headingStyle.fill = exports::solidFill("#1B2C47");
  headingStyle.alignment.vertical = ooxml::VerticalAlignment::Center;
  const std::uint32_t columnCount = static_cast<std::uint32_t>(table.headers.size());
  std::vector<bool> numeric(columnCount);
  for (std::uint32_t c = 1; c <= columnCount; ++c) {
    const std::string heading = localizeHeader(text::trim(table.headers[c - 1]), lang);
    numeric[c - 1] = isUColumn(heading);
    if (!heading.empty()) sheet.setCell(1, c, ooxml::textValue(heading), headingStyle);
    // The width is twice the heading's UTF-16 length plus 6, held between 14 and 42: 3 units give
    // 12, raised to 14; 8 give 22; 20 give 46, cut to 42. An empty heading gets no cell but still
    // a width of 14.
    const double units = static_cast<double>(text::utf16Length(heading));
    sheet.setColumnWidth(c, std::min(42.0, std::max(14.0, 2 * units + 6)));
  }
  sheet.setRowHeight(1, 28);

  // Data rows, without gaps: a row whose cells are all empty is not written.
  std::uint32_t next = 2;
  std::vector<std::string> cells;
  for (const std::vector<std::string>& row : table.rows) {
    // This check also keeps the numeric lookup below within its bounds.
    if (row.size() > columnCount) fail(kColumnsMismatch, lang);
    cells.clear();
    bool any = false;
    for (const std::string& cell : row) {
      cells.push_back(text::trim(cell));
      any = any || !cells.back().empty();
    }
    if (!any) continue;
    for (std::uint32_t c = 1; c <= cells.size(); ++c) {
      std::string& value = cells[c - 1];
      if (value.empty()) continue;
      // Only plain digits under a U-position heading become numbers: "012" is stored as 12, while
      // "1.5" or "-3" stays text. In other columns digits remain text, so a serial such as "007"
      // keeps its zeros.
      if (numeric[c - 1] && text::isAsciiDigits(value))
        sheet.setValue(next, c, ooxml::numberValue(std::strtod(value.c_str(), nullptr)));
      else
        sheet.setValue(next, c, ooxml::textValue(std::move(value)));
    }
    // Advances only after a written row; if the first and third table rows are filled, they land
    // in sheet rows 2 and 3.
    ++next;
  }

  // Parsing must come before the book is moved into the result, since sheet refers to a worksheet
  // inside it.
  DiagramData data = parseDeviceSheet(&sheet, settings.capacity(), lang);
  return BuiltDeviceWorkbook{std::move(book), std::move(data)};
}

BuiltDeviceWorkbook buildDeviceWorkbook(const Json& table, const Settings& settings) {
  // Validated before the table is converted, so settings problems are reported ahead of table
  // problems.
  requireValid(settings);
  return buildDeviceWorkbook(tableFromJson(table, settings), settings);
}

WrittenDeviceTable writeDeviceTable(const DeviceTable& table, const Settings& settings) {
  BuiltDeviceWorkbook built = buildDeviceWorkbook(table, settings);
  std::vector<std::uint8_t> bytes = ooxml::writeWorkbook(built.workbook);
  // The limit applies to the finished, compressed package, so it can be tested only after writing.
  if (bytes.size() > maxTableWorkbookBytes)
    fail("编辑后的 Excel 文件超过 20 MB，请拆分设备清单。", settings.languageCode());
  return WrittenDeviceTable{std::move(bytes), std::move(built.data)};
}

WrittenDeviceTable writeDeviceTable(const Json& table, const Settings& settings) {
  requireValid(settings);
  return writeDeviceTable(tableFromJson(table, settings), settings);
}

// Uses the same three keys that tableFromJson reads, and short rows keep their length.
Json deviceTableToJson(const DeviceTable& table) {
  Json rows = Json::array();
  for (const auto& row : table.rows) rows.push_back(row);
  return Json{{"sourceSheetName", table.sourceSheetName}, {"headers", table.headers}, {"rows", std::move(rows)}};
}

}  // namespace velmora
