// The workbook reader's entry point: the package, found through its relationships, and
// the workbook part (xl/workbook.xml) with its sheets, shared strings, styles and print
// areas. Each other part has its own reader (read_context.hpp lists them).
#include <optional>

#include "ooxml/read_context.hpp"

namespace velmora::ooxml {

using namespace reader;
using namespace xmlread;

Workbook readWorkbook(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
  if (bytes.size() >= 8 && bytes[0] == 0xD0 && bytes[1] == 0xCF && bytes[2] == 0x11 && bytes[3] == 0xE0)
    fail("an OLE compound file (encrypted or legacy workbook)");
  zip::Limits zl;
  zl.maxEntrySize = limits.maxPartSize;
  zl.maxTotalSize = limits.maxPackageSize;
  zl.maxEntries = limits.maxEntries;
  std::optional<zip::Reader> archive;
  try {
    archive.emplace(bytes, zl);
  } catch (const zip::ZipError& e) {
    fail(e.what());
  }
  Context ctx{*archive, limits, {}, {}, false, 0};

  // The workbook part, found through the package relationships.
  std::string workbookPart;
  for (const auto& [id, rel] : ctx.relsOf(""))
    if (!rel.external && typeIs(rel, "officeDocument")) workbookPart = rel.target;
  if (workbookPart.empty() || !archive->contains(workbookPart)) workbookPart = "xl/workbook.xml";
  if (!archive->contains(workbookPart)) fail("no workbook part");

  std::string wbText = ctx.readPart(workbookPart);
  pugi::xml_document wbDoc;
  ctx.load(wbDoc, wbText);
  pugi::xml_node wbRoot = wbDoc.document_element();
  if (!is(wbRoot, "workbook")) fail("not a workbook part");
  if (pugi::xml_node pr = child(wbRoot, "workbookPr")) ctx.date1904 = boolAttr(pr, "date1904", false);
  Relationships wbRels = ctx.relsOf(workbookPart);

  for (const auto& [id, rel] : wbRels) {
    if (rel.external || !archive->contains(rel.target)) continue;
    if (typeIs(rel, "sharedStrings")) {
      readSharedStrings(ctx, rel.target);
    } else if (typeIs(rel, "styles")) {
      ctx.styles = readStyles(ctx, rel.target);
    }
  }

  Workbook wb;
  pugi::xml_node sheets = child(wbRoot, "sheets");
  std::vector<std::string> parts;
  std::vector<std::int64_t> worksheetOfTab;  // tab position -> worksheet index, -1 for other sheets
  for (pugi::xml_node s : sheets.children()) {
    if (!is(s, "sheet")) continue;
    pugi::xml_attribute rid = attribute(s, "id");
    auto it = wbRels.find(rid.value());
    worksheetOfTab.push_back(-1);
    if (it == wbRels.end() || !typeIs(it->second, "worksheet")) continue;  // chart and dialog sheets
    worksheetOfTab.back() = static_cast<std::int64_t>(wb.worksheets.size());
    Worksheet& ws = wb.addWorksheet(s.attribute("name").value());
    std::string_view state = s.attribute("state").value();
    ws.setVisibility(state == "hidden"       ? SheetVisibility::Hidden
                     : state == "veryHidden" ? SheetVisibility::VeryHidden
                                             : SheetVisibility::Visible);
    parts.push_back(it->second.target);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) readWorksheet(ctx, wb.worksheets[i], parts[i], i + 1 == parts.size());

  // Print areas (defined names local to a sheet, indexed by tab position among all sheets).
  for (pugi::xml_node dn : child(wbRoot, "definedNames").children()) {
    if (!is(dn, "definedName") || std::string_view(dn.attribute("name").value()) != "_xlnm.Print_Area") continue;
    std::uint32_t local;
    if (!parseUnsigned(dn.attribute("localSheetId").value(), local) || local >= worksheetOfTab.size() ||
        worksheetOfTab[local] < 0)
      continue;
    std::string_view ref = dn.child_value();
    auto bang = ref.rfind('!');
    if (bang != std::string_view::npos) ref = ref.substr(bang + 1);
    auto comma = ref.find(',');
    if (comma != std::string_view::npos) ref = ref.substr(0, comma);
    wb.worksheets[static_cast<std::size_t>(worksheetOfTab[local])].setPrintArea(parseRangeReference(ref));
  }

  // Core properties.
  for (const auto& [id, rel] : ctx.relsOf("")) {
    if (rel.external || !typeIs(rel, "core-properties") || !archive->contains(rel.target)) continue;
    DocumentProperties read = readCoreProperties(ctx, rel.target);
    wb.properties.creator = std::move(read.creator);
    wb.properties.title = std::move(read.title);
  }
  return wb;
}

}  // namespace velmora::ooxml
