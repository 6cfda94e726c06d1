// What the part readers of the workbook reader share: the package being read with its
// limits and the tables read so far, the number and attribute rules of SpreadsheetML, and
// the entry point of each part, one file per part:
//   workbook_reader.cpp        the package and xl/workbook.xml (readWorkbook)
//   styles_reader.cpp          xl/styles.xml
//   shared_strings_reader.cpp  xl/sharedStrings.xml and the text of a string item
//   worksheet_reader.cpp       xl/worksheets/sheetN.xml with its hyperlinks
//   comments_reader.cpp        xl/commentsN.xml
//   core_properties_reader.cpp docProps/core.xml
//   number_formats.cpp         built-in and custom number formats, dates
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/xml_error.hpp"
#include "ooxml/xml_pull.hpp"
#include "ooxml/xml_reader.hpp"
#include "ooxml/zip.hpp"
#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::reader {

// Refuses the workbook (WorkbookReadError "unreadable workbook: why").
[[noreturn]] void fail(const std::string& why);

// A decimal number as the parts store it (C locale, surrounding spaces allowed, finite).
bool parseNumber(const char* s, double& out);
// Up to nine decimal digits.
bool parseUnsigned(std::string_view s, std::uint32_t& out);

// The cell formats of the styles part, by xf index, and whether each shows a date.
struct StyleTable {
  std::vector<CellStyle> xfs;
  std::vector<bool> isDate;
};

struct Context {
  zip::Reader& zip;
  const ReadLimits& limits;
  std::vector<CellValue> sharedStrings;
  StyleTable styles;
  bool date1904 = false;
  std::size_t cells = 0;

  // A part's text, as UTF-8.
  std::string readPart(const std::string& name);
  // Parses a part's text into a tree (the text must outlive the document).
  void load(pugi::xml_document& doc, std::string& text);
  // The relationships of a part ("" for the package's own).
  xmlread::Relationships relsOf(const std::string& part);
};

// A boolean attribute of a tree element ("1" or "true"); dflt when it is absent.
bool boolAttr(const pugi::xml_node& n, const char* name, bool dflt);

// ---- the pull parser over a part

using Pull = xmlpull::Parser;
using xmlpull::forChildren;

bool pullBool(const Pull& p, std::string_view name, bool dflt);
bool pullUnsigned(const Pull& p, std::string_view name, std::uint32_t& out);
bool pullNumber(const Pull& p, std::string_view name, double& out);
// Reads the root element's start; fails unless it is `name`.
void openRoot(Pull& p, std::string_view name);

// Runs read(parser) over a part's text; a fault of the XML refuses the workbook.
template <class Read>
void pullPart(const Context& ctx, const std::string& text, Read&& read) {
  try {
    Pull p(text, ctx.limits.maxXmlDepth);
    read(p);
  } catch (const xml::ParseError& e) {
    fail(e.what());
  }
}

// ---- the text of a string item (<si>, <is>, a note's <text>): plain <t> or the runs'
// texts, "_xHHHH_" escapes decoded; phonetic runs are left out.

struct StringItem {
  bool rich = false;
  std::string text;               // the text of a plain item
  std::vector<std::string> runs;  // the runs of a rich item
};
StringItem pullStringItem(Pull& p);
// Plain text, or rich text with its runs.
CellValue stringItemValue(StringItem item);
// All of its text.
std::string joined(const StringItem& item);

// ---- number formats and dates (number_formats.cpp)

bool isDateFormatId(std::uint32_t id);
bool isDateFormatCode(std::string_view code);
std::string builtinFormatCode(std::uint32_t id);
// ISO 8601 date and/or time to a serial of the 1900 date system.
bool parseIsoDate(std::string_view s, double& serial);
DateValue dateFromSerial(double serial, bool date1904);

// ---- the part entry points

StyleTable readStyles(Context& ctx, const std::string& part);
void readSharedStrings(Context& ctx, const std::string& part);
// With takeSharedStrings the sheet may take texts out of ctx.sharedStrings: for the last
// sheet read.
void readWorksheet(Context& ctx, Worksheet& ws, const std::string& part, bool takeSharedStrings);
void readComments(Context& ctx, Worksheet& ws, const std::string& part);
DocumentProperties readCoreProperties(Context& ctx, const std::string& part);

}  // namespace velmora::ooxml::reader
