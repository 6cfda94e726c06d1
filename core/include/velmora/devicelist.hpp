// Reading and validating a device list: from workbook bytes (or an in-memory sheet) to
// the validated DiagramData, or an InputError holding every issue, translated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velmora/diagram.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/settings.hpp"

namespace velmora {

// Canonical names of the columns a device list must have, in order of reporting.
inline constexpr std::array<std::string_view, 5> requiredColumns = {"设备类型", "设备名称", "机柜名称",
                                                                    "开始U位", "结束U位"};
// Canonical names of the columns a device list may have.
inline constexpr std::array<std::string_view, 3> optionalColumns = {"型号", "序列号", "设备说明"};

// Data rows examined (sheet rows 2 to 10001) and issues reported before the notice.
inline constexpr std::uint32_t maxDeviceRows = 10000;
inline constexpr std::size_t maxIssues = 100;

// The one rule by which a cell value becomes text: trimmed text, numbers in their
// shortest round-trip form, "true"/"false", the runs of rich text, the displayed text of
// a hyperlink, the cached result of a formula; dates, error values and formulas without
// a result give the empty text.
std::string cellText(const ooxml::CellValue& value);

// A U position: the cell's text when it is one or more ASCII digits and at most
// 2^53 − 1; no value otherwise.
std::optional<std::int64_t> parseUPosition(const ooxml::CellValue& value);

// The device sheet of a workbook: the first worksheet in tab order whose name matches
// one of the accepted device sheet names; nullptr when there is none.
const ooxml::Worksheet* findDeviceSheet(const ooxml::Workbook& workbook);

// Validates a device sheet (nullptr for "no sheet") with rack capacity maxU (a whole
// number, 1 to 60 for validated settings) and messages in the language.
// Throws InputError with every issue found.
DiagramData parseDeviceSheet(const ooxml::Worksheet* sheet, double maxU = 42,
                             std::string_view language = "zh-CN");
// The same for the device sheet of a workbook the caller gives up: the device texts move
// out of its cells instead of being copied.
DiagramData parseDeviceWorkbook(ooxml::Workbook&& workbook, double maxU, std::string_view language);

// The checks an import makes on a chosen file before it reads the bytes, in the order it
// reports them: the name ends in ".xlsx" in any letter case, the file holds at most
// maxImportBytes (20 MB) and is not empty. Each throws InputError with the one issue of the
// first check that fails, in the language. Without a size (a file that could not be read)
// only the name is checked; checkImportSize is the size checks alone, for bytes that come
// without a name.
inline constexpr std::uint64_t maxImportBytes = 20u * 1024 * 1024;
void checkImportFile(std::string_view fileName, std::optional<std::uint64_t> size, std::string_view language);
void checkImportSize(std::uint64_t size, std::string_view language);

// Loads a device-list workbook from bytes. Any refusal of the reader (not a package,
// damaged, encrypted, oversized, malformed parts) becomes an InputError with the one
// unreadable-workbook message in the language; only running out of memory passes.
ooxml::Workbook loadDeviceWorkbook(std::span<const std::uint8_t> bytes, std::string_view language);

// Validates the settings, loads the workbook and validates its device sheet under them.
// Throws InputError (invalid settings, an unreadable workbook, or the sheet's issues).
DiagramData readDeviceList(std::span<const std::uint8_t> bytes, const Settings& settings);

}  // namespace velmora
