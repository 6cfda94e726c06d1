// A small pull parser for the large parts of a package (worksheets, shared strings):
// no tree is built, element names come without their namespace prefix, and nesting is
// bounded. Well-formedness is checked (matching end tags, attribute syntax, known
// entities); document type declarations are refused. Faults throw xml::ParseError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/xml_error.hpp"

namespace velmora::ooxml::xmlpull {

class Parser {
 public:
  enum class Event { Start, End, Text, Eof };

  // The text must outlive the parser.
  Parser(std::string_view text, std::uint32_t maxDepth);

  Event next();

  // The current element's local name (Start and End events).
  std::string_view name() const { return name_; }

  // Attributes of the current Start event, by local name; raw (entities not decoded).
  std::string_view rawAttribute(std::string_view local) const;
  bool hasAttribute(std::string_view local) const;
  // Decoded attribute value.
  std::string attribute(std::string_view local) const;

  // Appends the decoded text of the current Text event.
  void appendText(std::string& out) const;

  // Skips the rest of the element whose Start event was just read.
  void skipElement();
  // Appends all text inside the element whose Start event was just read, up to its end
  // (text of nested elements included).
  void readText(std::string& out);

 private:
  [[noreturn]] void fail(const char* what) const;
  void parseStartTag();

  std::string_view s_;
  std::size_t pos_ = 0;
  std::uint32_t maxDepth_;
  Event event_ = Event::Eof;
  std::string_view name_;
  std::string_view text_;
  bool cdata_ = false;
  bool pendingEnd_ = false;  // a self-closing tag owes its End event
  struct Attr {
    std::string_view name, value;
  };
  std::vector<Attr> attrs_;
  std::vector<std::string_view> stack_;  // qualified names of open elements
  std::string_view pendingName_;
};

// Calls onChild(parser) for every child element of the element whose Start event was
// just read; onChild must consume the child up to and including its End event (with
// skipElement, readText or a nested forChildren). Returns after the parent's End event.
template <class F>
void forChildren(Parser& p, F&& onChild) {
  while (true) {
    Parser::Event e = p.next();
    if (e == Parser::Event::Start) onChild(p);
    else if (e == Parser::Event::End) return;
    else if (e == Parser::Event::Eof) throw xml::ParseError("malformed XML: truncated document");
  }
}

// Decodes the five predefined entities and character references, and normalises line
// ends; throws xml::ParseError for an unknown or malformed reference.
void appendDecoded(std::string& out, std::string_view raw);

}  // namespace velmora::ooxml::xmlpull
