// A small streaming XML writer for the package parts we generate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::ooxml::xml {

enum class TextEscape {
  Plain,        // XML escaping; characters XML cannot hold are dropped
  SpreadsheetString,  // also "_xHHHH_" for control characters and literal "_x" sequences
};

// Appends text escaped for element content or an attribute value.
void appendEscaped(std::string& out, std::string_view text, bool attribute, TextEscape mode = TextEscape::Plain);
// Appends a number the way the parts store it (shortest round-trip form).
void appendNumber(std::string& out, double value);
// Whether the text of a <t> element is written with xml:space="preserve". Two forms of the
// rule, both here: every workbook written so far holds them, and a written file must stay
// byte for byte what it was for the same input. A shared string is marked for white space
// at either end or a line break; a note for a space at either end or a line break or tab
// anywhere.
enum class PreserveRule { SharedString, Note };
bool needsPreserve(std::string_view text, PreserveRule rule);

class Writer {
 public:
  explicit Writer(std::size_t reserve = 4096);
  // The standard declaration with standalone="yes".
  Writer& declaration();
  Writer& open(std::string_view name);
  Writer& attr(std::string_view name, std::string_view value);
  Writer& attr(std::string_view name, const char* value) { return attr(name, std::string_view(value)); }
  Writer& attr(std::string_view name, double value);
  Writer& attr(std::string_view name, int value) { return attrInt(name, value); }
  Writer& attr(std::string_view name, unsigned value) { return attrInt(name, static_cast<long long>(value)); }
  Writer& attr(std::string_view name, long long value) { return attrInt(name, value); }
  Writer& attrInt(std::string_view name, long long value);
  Writer& text(std::string_view text, TextEscape mode = TextEscape::Plain);
  // Raw, already valid markup inside the current element.
  Writer& raw(std::string_view markup);
  // Closes the innermost open element ("/>" when it has no content).
  Writer& close();
  // <name>text</name>
  Writer& element(std::string_view name, std::string_view text, TextEscape mode = TextEscape::Plain);
  // <name val="value"/>
  Writer& valElement(std::string_view name, std::string_view value);
  std::string take();
  std::string& buffer() { return out_; }

 private:
  void finishStartTag();
  std::string out_;
  std::vector<std::string> stack_;
  bool startOpen_ = false;
};

}  // namespace velmora::ooxml::xml
