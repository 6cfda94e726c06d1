#include "ooxml/package_parts.hpp"

#include <ctime>

#include "ooxml/xml_writer.hpp"

namespace velmora::ooxml::package {

void ContentTypes::addDefault(std::string extension, std::string type) {
  for (const auto& [known, _] : defaults_)
    if (known == extension) return;
  defaults_.emplace_back(std::move(extension), std::move(type));
}

void ContentTypes::addOverride(std::string partName, std::string type) {
  overrides_.emplace_back(std::move(partName), std::move(type));
}

std::string ContentTypes::xml() const {
  xml::Writer w;
  w.declaration().open("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  for (const auto& [ext, type] : defaults_) w.open("Default").attr("Extension", ext).attr("ContentType", type).close();
  for (const auto& [part, type] : overrides_) w.open("Override").attr("PartName", part).attr("ContentType", type).close();
  return w.take();
}

std::string Relationships::add(std::string_view type, std::string target, bool external) {
  std::string id = "rId" + std::to_string(items_.size() + 1);
  std::string fullType = type.find("://") != std::string_view::npos ? std::string(type)
                                                                     : std::string(kRelTypeBase) + std::string(type);
  items_.push_back(Item{id, std::move(fullType), std::move(target), external});
  return id;
}

std::string Relationships::xml() const {
  xml::Writer w;
  w.declaration().open("Relationships").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  for (const Item& i : items_) {
    w.open("Relationship").attr("Id", i.id).attr("Type", i.type).attr("Target", i.target);
    if (i.external) w.attr("TargetMode", "External");
    w.close();
  }
  return w.take();
}

PartName spreadsheetPart(SpreadsheetPart part, std::uint32_t n) {
  constexpr std::string_view sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  static const std::string worksheet = std::string(sml) + "worksheet+xml", comments = std::string(sml) + "comments+xml",
                           workbook = std::string(sml) + "sheet.main+xml", styles = std::string(sml) + "styles+xml",
                           sharedStrings = std::string(sml) + "sharedStrings+xml";
  constexpr std::string_view rels = "application/vnd.openxmlformats-package.relationships+xml";
  const std::string sheet = std::to_string(n);
  switch (part) {
    case SpreadsheetPart::PackageRelationships: return {"_rels/.rels", rels, true};
    case SpreadsheetPart::CoreProperties:
      return {"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"};
    case SpreadsheetPart::AppProperties:
      return {"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"};
    case SpreadsheetPart::Workbook: return {"xl/workbook.xml", workbook};
    case SpreadsheetPart::WorkbookRelationships: return {"xl/_rels/workbook.xml.rels", rels, true};
    case SpreadsheetPart::Styles: return {"xl/styles.xml", styles};
    case SpreadsheetPart::SharedStrings: return {"xl/sharedStrings.xml", sharedStrings};
    case SpreadsheetPart::Worksheet: return {"xl/worksheets/sheet" + sheet + ".xml", worksheet};
    case SpreadsheetPart::WorksheetRelationships: return {"xl/worksheets/_rels/sheet" + sheet + ".xml.rels", rels, true};
    case SpreadsheetPart::Comments: return {"xl/comments" + sheet + ".xml", comments};
    case SpreadsheetPart::VmlDrawing:
      return {"xl/drawings/vmlDrawing" + sheet + ".vml", "application/vnd.openxmlformats-officedocument.vmlDrawing", true};
  }
  return {};
}

void addSpreadsheetDefaults(ContentTypes& types) {
  types.addDefault("rels", std::string(spreadsheetPart(SpreadsheetPart::PackageRelationships).contentType));
  types.addDefault("xml", "application/xml");
}

std::string relativeTarget(std::string_view source, std::string_view part) {
  const std::string_view folder = source.substr(0, source.rfind('/') + 1);  // "" at the package root
  std::size_t common = 0;
  for (std::size_t i = 0; i < folder.size() && i < part.size() && folder[i] == part[i]; ++i)
    if (folder[i] == '/') common = i + 1;
  std::string out;
  for (std::size_t i = common; i < folder.size(); ++i)
    if (folder[i] == '/') out += "../";
  out += part.substr(common);
  return out;
}

std::string isoTime(std::int64_t t) {
  std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  std::int64_t secs = t - days * 86400;
  // Civil date from days since 1970-01-01.
  std::int64_t z = days + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return buf;
}

std::string coreProperties(const DocumentProperties& props) {
  std::string when = isoTime(props.created ? *props.created : static_cast<std::int64_t>(std::time(nullptr)));
  xml::Writer w;
  w.declaration()
      .open("cp:coreProperties")
      .attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties")
      .attr("xmlns:dc", "http://purl.org/dc/elements/1.1/")
      .attr("xmlns:dcterms", "http://purl.org/dc/terms/")
      .attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/")
      .attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  if (!props.title.empty()) w.element("dc:title", props.title);
  if (!props.creator.empty()) {
    w.element("dc:creator", props.creator);
    w.element("cp:lastModifiedBy", props.creator);
  }
  w.open("dcterms:created").attr("xsi:type", "dcterms:W3CDTF").text(when).close();
  w.open("dcterms:modified").attr("xsi:type", "dcterms:W3CDTF").text(when).close();
  return w.take();
}

std::string appProperties() {
  xml::Writer w;
  w.declaration()
      .open("Properties")
      .attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")
      .attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes")
      .element("Application", "Velmora");
  return w.take();
}

}  // namespace velmora::ooxml::package
