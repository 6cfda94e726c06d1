// The table form of a device sheet: the plain table of texts the editor works on, read
// from a workbook or made blank, and written back as a device-list workbook that is
// validated by the same sheet parser that reads imported files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/devicelist.hpp"
#include "velmora/diagram.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/settings.hpp"

namespace velmora {

inline constexpr std::size_t maxTableColumns = 64;
inline constexpr std::size_t maxTableRows = 10000;
// The largest edited workbook written: what an import accepts, so that it can be read again.
inline constexpr std::size_t maxTableWorkbookBytes = maxImportBytes;

struct DeviceTable {
  std::string sourceSheetName;                 // shown by the editor, never written back
  std::vector<std::string> headers;            // as read, in column order
  std::vector<std::vector<std::string>> rows;  // one text per heading (an edited row may be shorter)

  bool operator==(const DeviceTable&) const = default;
};

// How the editor shows a column, by the canonical column of its heading (in any language
// or accepted alias): a U position column ("开始U位", "结束U位"), a required column.
struct TableColumnRole {
  bool uColumn = false;
  bool required = false;

  bool operator==(const TableColumnRole&) const = default;
};
TableColumnRole tableColumnRole(std::string_view heading);

// A blank table: the eight standard headings of the language, the language's device sheet
// name and one row of eight empty texts.
DeviceTable newDeviceTable(std::string_view language = "zh-CN");

// The device sheet (or else the first worksheet) of a workbook as a table. Throws
// InputError with one issue in the language: the import's size checks (checkImportSize)
// first, then the reader's refusals and the table's limits.
DeviceTable readDeviceTable(std::span<const std::uint8_t> bytes, std::string_view language = "zh-CN");

struct BuiltDeviceWorkbook {
  ooxml::Workbook workbook;
  DiagramData data;
};

// The device-list workbook of a table, validated under the settings. Throws InputError:
// the settings' problems, one issue for a table of the wrong shape or size, or every
// issue of the written sheet (row numbers of the written sheet).
BuiltDeviceWorkbook buildDeviceWorkbook(const DeviceTable& table, const Settings& settings);
// The same for a table that arrives as a loosely typed value (from the pages or a JSON
// file): headings and cells of any kind are converted to text, null or missing ones to
// the empty text; a value that is not a table of lists fails with the editor-data issue.
BuiltDeviceWorkbook buildDeviceWorkbook(const Json& table, const Settings& settings);

struct WrittenDeviceTable {
  std::vector<std::uint8_t> bytes;
  DiagramData data;
};

// Builds and serializes the workbook; a file over 20 MB fails with one issue.
WrittenDeviceTable writeDeviceTable(const DeviceTable& table, const Settings& settings);
WrittenDeviceTable writeDeviceTable(const Json& table, const Settings& settings);

// A table as the JSON object {sourceSheetName, headers, rows}.
Json deviceTableToJson(const DeviceTable& table);

}  // namespace velmora
