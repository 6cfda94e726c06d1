// Helpers for reading package parts with pugixml: bounded parsing, namespace-prefix
// agnostic element names, relationships and the text escapes of SpreadsheetML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "ooxml/xml_error.hpp"

namespace velmora::ooxml::xmlread {

// Parses a part in place (the text must stay alive with the document). Throws
// xml::ParseError for malformed XML or nesting deeper than maxDepth.
void parse(pugi::xml_document& doc, std::string& text, std::uint32_t maxDepth);

// The element name without a namespace prefix.
inline std::string_view localName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = nullptr;
  for (const char* p = name; *p; ++p)
    if (*p == ':') colon = p;
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}
inline bool is(const pugi::xml_node& n, std::string_view local) {
  return n.type() == pugi::node_element && localName(n) == local;
}
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local);
// An attribute by local name (any prefix).
pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view local);

// "_xHHHH_" escapes of SpreadsheetML string content decoded into UTF-8.
std::string decodeEscapes(std::string_view s);

struct Relationship {
  std::string type;    // the full type URI
  std::string target;  // resolved part name (no leading "/") or the external address
  bool external = false;
};
using Relationships = std::unordered_map<std::string, Relationship>;

// Parses a relationships part; targets are resolved against the source part's folder.
Relationships parseRelationships(pugi::xml_document& doc, std::string_view sourcePart);
// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationshipsPartName(std::string_view part);
// True when the relationship type ends with "/" + suffix.
bool typeIs(const Relationship& r, std::string_view suffix);

}  // namespace velmora::ooxml::xmlread
