// Parts every package we write needs: content types, relationships and the core and
// extended document properties.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/ooxml/worksheet.hpp"

namespace velmora::ooxml::package {

inline constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

class ContentTypes {
 public:
  // The content type of every part with the extension (a repeated extension is ignored).
  void addDefault(std::string extension, std::string type);
  void addOverride(std::string partName, std::string type);  // partName with a leading "/"
  std::string xml() const;

 private:
  std::vector<std::pair<std::string, std::string>> defaults_, overrides_;
};

class Relationships {
 public:
  // Adds a relationship and returns its id ("rId1", ...). type is the last segment of
  // the officeDocument relationship types ("worksheet", "styles") or a full URI.
  std::string add(std::string_view type, std::string target, bool external = false);
  bool empty() const { return items_.empty(); }
  std::string xml() const;

 private:
  struct Item {
    std::string id, type, target;
    bool external;
  };
  std::vector<Item> items_;
};

// The parts of a workbook package we write.
enum class SpreadsheetPart {
  PackageRelationships,
  CoreProperties,
  AppProperties,
  Workbook,
  WorkbookRelationships,
  Styles,
  SharedStrings,
  Worksheet,
  WorksheetRelationships,
  Comments,
  VmlDrawing,
};

struct PartName {
  std::string name;              // in the package, without a leading "/"
  std::string_view contentType;
  bool byExtension = false;      // the content type is the default of the name's extension
};

// The name and content type of a part of a workbook package: the one place that knows
// them. sheetNumber (1-based) names the parts of one worksheet.
PartName spreadsheetPart(SpreadsheetPart part, std::uint32_t sheetNumber = 0);
// The extension defaults every workbook package starts with.
void addSpreadsheetDefaults(ContentTypes& types);
// The target of a relationship from the part `source` ("" for the package) to `part`.
std::string relativeTarget(std::string_view source, std::string_view part);

// docProps/core.xml with creator, title and the creation time (now when not given).
std::string coreProperties(const DocumentProperties& props);
// docProps/app.xml.
std::string appProperties();
// W3C date-time text ("2024-01-15T10:30:00Z") for seconds since the Unix epoch.
std::string isoTime(std::int64_t unixSeconds);

}  // namespace velmora::ooxml::package
