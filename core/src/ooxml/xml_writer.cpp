/*
 * Builds XML text by appending to one string, while a stack remembers the names of the open
 * elements. A start tag is left without its ">" after open, so that attr can still add to it; the
 * next child, text or raw markup finishes it, and close turns a tag still unfinished into "/>".
 * Attributes must therefore follow open directly. Text and string attribute values pass through
 * appendEscaped, but names and raw markup are written as given. take closes what is still open and
 * hands over the string.
 */
#include "ooxml/xml_writer.hpp"

#include "velmora/text.hpp"

namespace velmora::ooxml::xml {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendHexEscape(std::string& out, unsigned v) {
  out += "_x";
  // Writes four digits from the highest down, so 0x0B becomes "_x000B_".
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  out += '_';
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the valid UTF-8 sequence starting at s[i] (a non-ASCII lead byte), or 0 when
// it is malformed (bad lead or continuation, overlong form, surrogate, beyond U+10FFFF).
std::size_t validSequence(std::string_view s, std::size_t i) {
  auto cont = [&](std::size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  unsigned char c = static_cast<unsigned char>(s[i]);
  // C0 and C1 could only start overlong two-byte forms, and 80 to BF are continuation bytes, so
  // none of them is accepted as a lead.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // After E0, a second byte below A0 is an overlong form; after ED, one from A0 up encodes a
    // surrogate.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // After F0, a second byte below 90 is overlong; after F4, one from 90 up lies beyond U+10FFFF.
    if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

// In the switch, continue means the character is fully handled, and break falls through to the
// last line, which copies it unchanged.
void appendEscaped(std::string& out, std::string_view s, bool attribute, TextEscape mode) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"':
        if (attribute) {
          out += "&quot;";
          continue;
        }
        break;
      case '\n':
        // XML readers turn a raw line break or tab in an attribute value into a space; a character
        // reference survives.
        if (attribute) {
          out += "&#10;";
          continue;
        }
        break;
      case '\r':
        // Needed in element content too, because XML readers turn a raw carriage return into a
        // line feed.
        out += "&#13;";
        continue;
      case '\t':
        if (attribute) {
          out += "&#9;";
          continue;
        }
        break;
      case '_':
        // Only a complete pattern is escaped: "_x0041_" becomes "_x005F_x0041_", while "_x41"
        // stays. Just the underscore is consumed, so the closing one can begin the next pattern,
        // as in "_x0041_x0042_".
        if (mode == TextEscape::SpreadsheetString && i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) &&
            isHex(s[i + 3]) && isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_') {
          out += "_x005F_";  // a literal "_xHHHH_" must not read back as an escape
          continue;
        }
        break;
      default:
        if (c < 0x20) {
          // Plain mode writes nothing here, because XML 1.0 does not allow these characters even
          // as references.
          if (mode == TextEscape::SpreadsheetString) appendHexEscape(out, c);
          continue;
        }
        if (c >= 0x80) {
          std::size_t len = validSequence(s, i);
          if (len == 0) {
            // One byte is consumed per replacement, and the next is examined afresh: E2 82 41
            // gives two U+FFFD and then "A".
            out += "\xEF\xBF\xBD";  // malformed UTF-8 becomes U+FFFD
            continue;
          }
          if (len == 3 && c == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
              static_cast<unsigned char>(s[i + 2]) >= 0xBE) {
            i += 2;  // U+FFFE and U+FFFF are not XML characters
            continue;
          }
          out.append(s.data() + i, len);
          // The loop's own increment accounts for the remaining byte.
          i += len - 1;
          continue;
        }
    }
    out += static_cast<char>(c);
  }
}

void appendNumber(std::string& out, double value) { out += text::numberToText(value); }

bool needsPreserve(std::string_view s, PreserveRule rule) {
  // front and back need at least one character.
  if (s.empty()) return false;
  if (rule == PreserveRule::Note)
    return s.front() == ' ' || s.back() == ' ' || s.find_first_of("\n\t") != std::string_view::npos;
  return text::isSpace(static_cast<unsigned char>(s.front())) || text::isSpace(static_cast<unsigned char>(s.back())) ||
         s.find('\n') != std::string_view::npos;
}

Writer::Writer(std::size_t reserve) { out_.reserve(reserve); }

Writer& Writer::declaration() {
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  return *this;
}

void Writer::finishStartTag() {
  if (startOpen_) {
    out_ += '>';
    startOpen_ = false;
  }
}

Writer& Writer::open(std::string_view name) {
  finishStartTag();
  out_ += '<';
  out_ += name;
  // The name is copied, so the caller's view need not outlive this call.
  stack_.emplace_back(name);
  startOpen_ = true;
  return *this;
}

Writer& Writer::attr(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  appendEscaped(out_, value, true);
  out_ += '"';
  return *this;
}

Writer& Writer::attr(std::string_view name, double value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  appendNumber(out_, value);
  out_ += '"';
  return *this;
}

Writer& Writer::attrInt(std::string_view name, long long value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_ += std::to_string(value);
  out_ += '"';
  return *this;
}

Writer& Writer::text(std::string_view t, TextEscape mode) {
  // This happens even for empty text, so text("") followed by close gives "<t></t>" and not
  // "<t/>".
  finishStartTag();
  appendEscaped(out_, t, false, mode);
  return *this;
}

Writer& Writer::raw(std::string_view markup) {
  finishStartTag();
  out_ += markup;
  return *this;
}

// Needs an open element, since the name is taken from the top of the stack.
Writer& Writer::close() {
  if (startOpen_) {
    out_ += "/>";
    startOpen_ = false;
  } else {
    out_ += "</";
    out_ += stack_.back();
    out_ += '>';
  }
  stack_.pop_back();
  return *this;
}

Writer& Writer::element(std::string_view name, std::string_view t, TextEscape mode) {
  open(name);
  text(t, mode);
  // text has already finished the start tag, so the end tag is written out in full, even for empty
  // text.
  out_ += "</";
  out_ += name;
  out_ += '>';
  stack_.pop_back();
  return *this;
}

Writer& Writer::valElement(std::string_view name, std::string_view value) {
  open(name).attr("val", value);
  return close();
}

std::string Writer::take() {
  while (!stack_.empty()) close();
  return std::move(out_);
}

}  // namespace velmora::ooxml::xml
