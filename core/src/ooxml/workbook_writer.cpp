#include "ooxml/workbook_writer.hpp"

#include "ooxml/package_parts.hpp"

namespace velmora::ooxml::workbook_part {

namespace {

std::string quotedSheetName(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string absoluteRange(const CellRange& r) {
  return "$" + columnName(r.firstColumn) + "$" + std::to_string(r.firstRow) + ":$" + columnName(r.lastColumn) + "$" +
         std::to_string(r.lastRow);
}

}  // namespace

std::string write(const Workbook& wb, std::size_t activeTab, const std::vector<std::string>& sheetRelIds) {
  xml::Writer w;
  w.declaration().open("workbook").attr("xmlns", package::kSpreadsheetNs).attr("xmlns:r", package::kRelNs);
  w.open("workbookPr").close();
  w.open("bookViews").open("workbookView").attr("activeTab", static_cast<unsigned>(activeTab)).close().close();
  w.open("sheets");
  for (std::size_t i = 0; i < wb.worksheets.size(); ++i) {
    const Worksheet& ws = wb.worksheets[i];
    w.open("sheet").attr("name", ws.name()).attr("sheetId", static_cast<unsigned>(i + 1));
    if (ws.visibility() == SheetVisibility::Hidden) w.attr("state", "hidden");
    if (ws.visibility() == SheetVisibility::VeryHidden) w.attr("state", "veryHidden");
    w.attr("r:id", sheetRelIds[i]).close();
  }
  w.close();
  definedNames(w, wb);
  w.open("calcPr").attr("calcId", 191029).close();
  return w.take();
}

void definedNames(xml::Writer& w, const Workbook& wb) {
  bool any = false;
  for (std::size_t i = 0; i < wb.worksheets.size(); ++i) {
    const Worksheet& ws = wb.worksheets[i];
    auto define = [&](const char* name, const CellRange& range, bool hidden) {
      if (!any) w.open("definedNames"), any = true;
      w.open("definedName").attr("name", name).attr("localSheetId", static_cast<unsigned>(i));
      if (hidden) w.attr("hidden", 1);
      w.text(quotedSheetName(ws.name()) + "!" + absoluteRange(range)).close();
    };
    if (ws.autoFilter()) define("_xlnm._FilterDatabase", *ws.autoFilter(), true);
    if (ws.printArea()) define("_xlnm.Print_Area", *ws.printArea(), false);
  }
  if (any) w.close();
}

}  // namespace velmora::ooxml::workbook_part
