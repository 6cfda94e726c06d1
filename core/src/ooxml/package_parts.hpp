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

class ContentTypes {
 public:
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

// docProps/core.xml with creator, title and the creation time (now when not given).
std::string coreProperties(const DocumentProperties& props);
// docProps/app.xml.
std::string appProperties();
// W3C date-time text ("2024-01-15T10:30:00Z") for seconds since the Unix epoch.
std::string isoTime(std::int64_t unixSeconds);

}  // namespace velmora::ooxml::package
