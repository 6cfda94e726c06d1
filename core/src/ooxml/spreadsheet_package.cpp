// writeWorkbook: the packager. Writes every part of a workbook package through its own
// writer (one file per part) and packs them as a ZIP with their relationships and
// content types; part names and content types come from package::spreadsheetPart.
#include <stdexcept>

#include "ooxml/comments_writer.hpp"
#include "ooxml/package_parts.hpp"
#include "ooxml/shared_strings_writer.hpp"
#include "ooxml/styles_writer.hpp"
#include "ooxml/workbook_writer.hpp"
#include "ooxml/worksheet_writer.hpp"
#include "ooxml/zip.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/text.hpp"

namespace velmora::ooxml {

namespace {

using package::SpreadsheetPart;

void checkSheetName(const std::string& name, const std::vector<std::string>& earlier) {
  if (name.empty() || text::utf16Length(name) > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
      name.front() == '\'' || name.back() == '\'')
    throw std::invalid_argument("invalid worksheet name: " + name);
  std::string lower = text::toLower(name);
  for (const std::string& e : earlier)
    if (e == lower) throw std::invalid_argument("duplicate worksheet name: " + name);
}

// The parts in the order they are packed, and the content types of those that need an
// override.
class Parts {
 public:
  Parts() { package::addSpreadsheetDefaults(types_); }
  void add(SpreadsheetPart kind, std::string xml, std::uint32_t sheetNumber = 0) {
    package::PartName part = package::spreadsheetPart(kind, sheetNumber);
    if (!part.byExtension) {
      types_.addOverride("/" + part.name, std::string(part.contentType));
    } else {
      std::string extension = part.name.substr(part.name.rfind('.') + 1);
      types_.addDefault(std::move(extension), std::string(part.contentType));
    }
    parts_.emplace_back(std::move(part.name), std::move(xml));
  }
  std::vector<std::uint8_t> pack() const {
    zip::Writer zip;
    zip.add("[Content_Types].xml", types_.xml());
    for (const auto& [name, data] : parts_) zip.add(name, data);
    return zip.finish();
  }

 private:
  package::ContentTypes types_;
  std::vector<std::pair<std::string, std::string>> parts_;
};

// A relationship target from one part of the package to another.
std::string target(SpreadsheetPart from, SpreadsheetPart to, std::uint32_t sheetNumber = 0) {
  return package::relativeTarget(from == SpreadsheetPart::PackageRelationships
                                     ? std::string()
                                     : package::spreadsheetPart(from, sheetNumber).name,
                                 package::spreadsheetPart(to, sheetNumber).name);
}

}  // namespace

std::vector<std::uint8_t> writeWorkbook(const Workbook& input) {
  const Workbook* wb = &input;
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

  styles::Registry styles;
  shared_strings::Table strings;
  Parts parts;
  package::Relationships wbRels;

  std::size_t firstVisible = 0;
  while (firstVisible < wb->worksheets.size() && wb->worksheets[firstVisible].visibility() != SheetVisibility::Visible)
    ++firstVisible;
  if (firstVisible == wb->worksheets.size()) firstVisible = 0;

  std::vector<std::string> sheetRelIds;
  for (std::size_t i = 0; i < wb->worksheets.size(); ++i) {
    const Worksheet& ws = wb->worksheets[i];
    const auto n = static_cast<std::uint32_t>(i + 1);
    worksheet_part::Output out = worksheet_part::write(ws, n, i == firstVisible, styles, strings);
    sheetRelIds.push_back(wbRels.add("worksheet", target(SpreadsheetPart::Workbook, SpreadsheetPart::Worksheet, n)));
    parts.add(SpreadsheetPart::Worksheet, std::move(out.xml), n);
    if (!ws.notes().empty()) {
      parts.add(SpreadsheetPart::Comments,
                comments::commentsXml(ws.notes(), wb->properties.creator.empty() ? "Velmora" : wb->properties.creator), n);
      parts.add(SpreadsheetPart::VmlDrawing, comments::vmlDrawing(ws.notes(), n), n);
    }
    if (!out.rels.empty()) parts.add(SpreadsheetPart::WorksheetRelationships, out.rels.xml(), n);
  }

  parts.add(SpreadsheetPart::Workbook, workbook_part::write(*wb, firstVisible, sheetRelIds));
  wbRels.add("styles", target(SpreadsheetPart::Workbook, SpreadsheetPart::Styles));
  parts.add(SpreadsheetPart::Styles, styles.xml());
  if (!strings.empty()) {
    wbRels.add("sharedStrings", target(SpreadsheetPart::Workbook, SpreadsheetPart::SharedStrings));
    parts.add(SpreadsheetPart::SharedStrings, strings.xml());
  }
  parts.add(SpreadsheetPart::WorkbookRelationships, wbRels.xml());

  package::Relationships rootRels;
  rootRels.add("officeDocument", target(SpreadsheetPart::PackageRelationships, SpreadsheetPart::Workbook));
  rootRels.add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               target(SpreadsheetPart::PackageRelationships, SpreadsheetPart::CoreProperties));
  rootRels.add("extended-properties", target(SpreadsheetPart::PackageRelationships, SpreadsheetPart::AppProperties));
  parts.add(SpreadsheetPart::PackageRelationships, rootRels.xml());
  parts.add(SpreadsheetPart::CoreProperties, package::coreProperties(wb->properties));
  parts.add(SpreadsheetPart::AppProperties, package::appProperties());
  return parts.pack();
}

}  // namespace velmora::ooxml
