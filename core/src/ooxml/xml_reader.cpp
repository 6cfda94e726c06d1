/*
 * Loads package parts into pugixml trees and finds things in them whatever namespace prefix the
 * producer chose. parse comes first and fills the document; child and attribute then search one
 * level by local name and give a null handle when nothing matches. parseRelationships walks an
 * already loaded document and returns a map from relationship id to target, with internal targets
 * already turned into part names. The path and escape helpers work on plain strings and keep no
 * state between calls.
 */
#include "ooxml/xml_reader.hpp"

#include <cstring>

#include "velmora/text.hpp"

namespace velmora::ooxml::xmlread {

namespace {

// The parser itself does not recurse; the bound protects everything that walks the tree
// and keeps hostile nesting out. Walks the elements without recursion.
bool depthWithin(const pugi::xml_document& doc, std::uint32_t maxDepth) {
  pugi::xml_node n = doc.first_child();
  std::uint32_t depth = 1;
  while (n) {
    pugi::xml_node child = n.first_child();
    if (child && child.type() == pugi::node_element) {
      // The top level counts as depth 1. With maxDepth 2, <a><b><c/></b></a> fails on entering c,
      // where depth becomes 3.
      if (++depth > maxDepth) return false;
      n = child;
      continue;
    }
    // Skip to the next element sibling, climbing up as needed.
    while (n) {
      pugi::xml_node next = n.next_sibling();
      while (next && next.type() != pugi::node_element && !next.first_child()) next = next.next_sibling();
      if (next) {
        n = next;
        break;
      }
      n = n.parent();
      if (!n || n.type() == pugi::node_document) return true;
      --depth;
    }
  }
  return true;
}

}  // namespace

void parse(pugi::xml_document& doc, std::string& text, std::uint32_t maxDepth) {
  // Flags not listed here stay off, so comments, processing instructions and the doctype leave no
  // nodes in the tree. parse_ws_pcdata_single keeps white space only where it is an element's sole
  // content: <t> </t> keeps its space, while indentation between elements is dropped.
  constexpr unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
  // pugixml decodes entities and ends strings inside this buffer, and the nodes point into it.
  // After the call the text is no longer the original XML, and changing or freeing it breaks the
  // tree.
  pugi::xml_parse_result r = doc.load_buffer_inplace(text.data(), text.size(), options, pugi::encoding_auto);
  if (!r) throw xml::ParseError(std::string("malformed XML: ") + r.description());
  if (!depthWithin(doc, maxDepth)) throw xml::ParseError("XML nesting too deep");
}

// Looks at direct children only and returns the first match in document order.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (is(c, local)) return c;
  return {};
}

pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    auto colon = name.rfind(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local) {
      // xmlns:id="..." declares a prefix and is not an attribute called id. Without this skip, a
      // lookup of "id" could return the namespace URI instead of the value of r:id.
      if (colon != std::string_view::npos && name.substr(0, colon) == "xmlns") continue;
      return a;
    }
  }
  return {};
}

std::string decodeEscapes(std::string_view s) {
  // Strings without "_x" cannot hold an escape, so they are copied without the scan below.
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Returns the 16-bit value of a complete seven-character escape at i, or -1. The length test
  // comes first, so i may lie at or past the end.
  auto escapeAt = [&](std::size_t i) -> int {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    int v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
      int h = hexValue(s[i + k]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    int v = escapeAt(i);
    if (v < 0) {
      // Text that only resembles an escape is kept, one byte at a time, so UTF-8 sequences pass
      // through unchanged.
      out += s[i++];
      continue;
    }
    // Scanning goes on behind the escape, so its result is not decoded again: "_x005F_x0041_"
    // gives "_" and then the plain text "x0041_", which is the literal "_x0041_".
    i += 7;
    char32_t cp = static_cast<char32_t>(v);
    // Characters above U+FFFF take two escapes, a high and a low surrogate: "_xD83D__xDE00_" gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (v >= 0xD800 && v <= 0xDBFF) {
      int lo = escapeAt(i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(v) - 0xD800) << 10) + (static_cast<char32_t>(lo) - 0xDC00);
        i += 7;
      } else {
        // The high surrogate has no partner. Only its own escape is consumed, so whatever follows
        // is still read on its own.
        cp = 0xFFFD;
      }
    } else if (v >= 0xDC00 && v <= 0xDFFF) {
      cp = 0xFFFD;
    }
    text::append(out, cp);
  }
  return out;
}

// A part without a folder gives "_rels/name.rels", and an empty part name gives "_rels/.rels", the
// package's own relationships.
std::string relationshipsPartName(std::string_view part) {
  auto slash = part.rfind('/');
  std::string folder = slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
  std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  return folder + "_rels/" + file + ".rels";
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A relationship target is a URI: "worksheets/sheet%201.xml" names the part
// "worksheets/sheet 1.xml" (and %E8%A1%A8 the UTF-8 bytes of a character). A "%" that
// does not start two hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view target) {
  std::string out;
  out.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size()) {
      const int hi = hexDigit(target[i + 1]);
      const int lo = hexDigit(target[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // Two digits are skipped here and the "%" by the loop. Decoding is a single pass: "%2520"
        // becomes "%20", not a space.
        i += 2;
        continue;
      }
    }
    out += target[i];
  }
  return out;
}

// Builds the part name as a list of segments. Source "xl/worksheets/sheet1.xml" with target
// "../drawings/d.xml" starts as xl, worksheets, loses worksheets to "..", and ends as
// "xl/drawings/d.xml". A leading "/" makes the target start at the package root.
std::string resolve(std::string_view source, std::string_view target) {
  std::vector<std::string> parts;
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    auto slash = source.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? "" : source.substr(0, slash);
    std::size_t start = 0;
    while (start < folder.size()) {
      auto e = folder.find('/', start);
      if (e == std::string_view::npos) e = folder.size();
      if (e > start) parts.emplace_back(folder.substr(start, e - start));
      start = e + 1;
    }
  }
  std::size_t start = 0;
  while (start <= target.size()) {
    auto e = target.find('/', start);
    if (e == std::string_view::npos) e = target.size();
    std::string_view seg = target.substr(start, e - start);
    if (seg == "..") {
      // A ".." at the root is ignored, so the result never climbs above the package.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.emplace_back(seg);
    }
    start = e + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace

Relationships parseRelationships(pugi::xml_document& doc, std::string_view sourcePart) {
  Relationships rels;
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
    if (!is(r, "Relationship")) continue;
    Relationship rel;
    rel.type = r.attribute("Type").value();
    std::string_view mode = r.attribute("TargetMode").value();
    rel.external = mode == "External";
    std::string_view target = r.attribute("Target").value();
    // External targets are addresses rather than part names, so they are stored exactly as
    // written, percent signs included.
    rel.target = rel.external ? std::string(target) : resolve(sourcePart, percentDecoded(target));
    // emplace keeps the first relationship when an id occurs twice.
    rels.emplace(r.attribute("Id").value(), std::move(rel));
  }
  return rels;
}

bool typeIs(const Relationship& r, std::string_view suffix) {
  std::string_view t = r.type;
  // The strict size test leaves room for the "/" before the suffix. That "/" stops "sheet" from
  // matching a type that ends in "/worksheet".
  return t.size() > suffix.size() && t.substr(t.size() - suffix.size()) == suffix &&
         t[t.size() - suffix.size() - 1] == '/';
}

}  // namespace velmora::ooxml::xmlread
