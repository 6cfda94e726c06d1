#include "ooxml/xml_pull.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "velmora/text.hpp"

namespace velmora::ooxml::xmlpull {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameEnd(char c) { return isXmlSpace(c) || c == '>' || c == '/' || c == '='; }

// Where the first byte of `stops` is in s from `from` on, s.size() when there is none.
// Texts run to the next '<' mostly, so this runs over most bytes of a part. WebAssembly's
// C library looks for one byte at a time, so there eight bytes are looked at together
// (with every stop at once); natively the C library's memchr is faster for the one stop.
template <char... stops>
std::size_t findAny(std::string_view s, std::size_t from) {
  const char* p = s.data();
  const std::size_t n = s.size();
#ifndef __EMSCRIPTEN__
  if constexpr (sizeof...(stops) == 1) {
    const void* at = std::memchr(p + from, stops..., n - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : n;
  }
#endif
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // A byte of w ^ (c × ones) is zero where w holds c; the lowest flagged byte is exact.
    const std::uint64_t hits =
        (((((w ^ (static_cast<unsigned char>(stops) * ones)) - ones) & ~(w ^ (static_cast<unsigned char>(stops) * ones))) |
          ...) &
         highs);
    if (hits) return i + static_cast<std::size_t>(std::countr_zero(hits) / 8);
  }
  for (; i < n; ++i)
    if (((p[i] == stops) || ...)) return i;
  return n;
}

// Whether the bytes at a equal those of b (element names: a few bytes, compared in line).
bool sameName(const char* a, std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::string_view localPart(std::string_view qname) {
  auto colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

}  // namespace

void appendDecoded(std::string& out, std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t special = i;
    while (special < raw.size() && raw[special] != '&' && raw[special] != '\r') ++special;
    out.append(raw.data() + i, special - i);
    if (special == raw.size()) break;
    i = special;
    if (raw[i] == '\r') {
      out += '\n';
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    std::size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) throw xml::ParseError("malformed entity reference");
    std::string_view ent = raw.substr(i + 1, semi - i - 1);
    if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "amp") out += '&';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (ent.size() > 1 && ent[0] == '#') {
      char32_t cp = 0;
      bool hex = ent[1] == 'x';
      std::string_view digits = ent.substr(hex ? 2 : 1);
      if (digits.empty()) throw xml::ParseError("malformed character reference");
      for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else throw xml::ParseError("malformed character reference");
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        if (cp > 0x10FFFF) throw xml::ParseError("character reference out of range");
      }
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      text::append(out, cp);
    } else {
      throw xml::ParseError("unknown entity");
    }
    i = semi + 1;
  }
}

Parser::Parser(std::string_view text, std::uint32_t maxDepth) : s_(text), maxDepth_(maxDepth) {
  if (s_.size() >= 3 && static_cast<unsigned char>(s_[0]) == 0xEF && static_cast<unsigned char>(s_[1]) == 0xBB &&
      static_cast<unsigned char>(s_[2]) == 0xBF)
    pos_ = 3;
  attrs_.reserve(8);
  stack_.reserve(16);
}

void Parser::fail(const char* what) const { throw xml::ParseError(std::string("malformed XML: ") + what); }

Parser::Event Parser::next() {
  if (pendingEnd_) {
    pendingEnd_ = false;
    name_ = localPart(pendingName_);
    return event_ = Event::End;
  }
  const std::size_t n = s_.size();
  while (pos_ < n) {
    if (s_[pos_] != '<') {
      const std::size_t end = findAny<'<'>(s_, pos_);
      text_ = s_.substr(pos_, end - pos_);
      cdata_ = false;
      pos_ = end;
      if (stack_.empty()) {
        for (char c : text_)
          if (!isXmlSpace(c)) fail("text outside the root element");
        continue;
      }
      return event_ = Event::Text;
    }
    if (pos_ + 1 >= n) fail("truncated");
    char c = s_[pos_ + 1];
    if (c == '/') {
      // Mostly the end tag of the innermost element, written as "</name>".
      if (!stack_.empty()) {
        const std::string_view top = stack_.back();
        const std::size_t close = pos_ + 2 + top.size();
        if (close < n && s_[close] == '>' && sameName(s_.data() + pos_ + 2, top)) {
          stack_.pop_back();
          pos_ = close + 1;
          name_ = localPart(top);
          return event_ = Event::End;
        }
      }
      std::size_t gt = s_.find('>', pos_ + 2);
      if (gt == std::string_view::npos) fail("truncated end tag");
      std::string_view qname = s_.substr(pos_ + 2, gt - pos_ - 2);
      while (!qname.empty() && isXmlSpace(qname.back())) qname.remove_suffix(1);
      if (stack_.empty() || stack_.back() != qname) fail("mismatched end tag");
      stack_.pop_back();
      pos_ = gt + 1;
      name_ = localPart(qname);
      return event_ = Event::End;
    }
    if (c == '?') {
      std::size_t e = s_.find("?>", pos_ + 2);
      if (e == std::string_view::npos) fail("truncated processing instruction");
      pos_ = e + 2;
      continue;
    }
    if (c == '!') {
      if (s_.compare(pos_, 4, "<!--") == 0) {
        std::size_t e = s_.find("-->", pos_ + 4);
        if (e == std::string_view::npos) fail("truncated comment");
        pos_ = e + 3;
        continue;
      }
      if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
        std::size_t e = s_.find("]]>", pos_ + 9);
        if (e == std::string_view::npos) fail("truncated CDATA section");
        if (stack_.empty()) fail("CDATA outside the root element");
        text_ = s_.substr(pos_ + 9, e - pos_ - 9);
        cdata_ = true;
        pos_ = e + 3;
        return event_ = Event::Text;
      }
      fail("document type declarations are not allowed");
    }
    parseStartTag();
    return event_ = Event::Start;
  }
  if (!stack_.empty()) fail("truncated document");
  return event_ = Event::Eof;
}

void Parser::parseStartTag() {
  const std::size_t n = s_.size();
  std::size_t i = pos_ + 1;
  std::size_t nameStart = i;
  while (i < n && !isNameEnd(s_[i])) ++i;
  if (i == nameStart || i >= n) fail("bad start tag");
  std::string_view qname = s_.substr(nameStart, i - nameStart);
  attrs_.clear();
  bool selfClosing = false;
  while (true) {
    while (i < n && isXmlSpace(s_[i])) ++i;
    if (i >= n) fail("truncated start tag");
    if (s_[i] == '>') {
      ++i;
      break;
    }
    if (s_[i] == '/') {
      if (i + 1 >= n || s_[i + 1] != '>') fail("bad start tag");
      selfClosing = true;
      i += 2;
      break;
    }
    std::size_t an = i;
    while (i < n && !isNameEnd(s_[i])) ++i;
    if (i == an) fail("bad attribute");
    std::string_view aname = s_.substr(an, i - an);
    while (i < n && isXmlSpace(s_[i])) ++i;
    if (i >= n || s_[i] != '=') fail("attribute without value");
    ++i;
    while (i < n && isXmlSpace(s_[i])) ++i;
    if (i >= n || (s_[i] != '"' && s_[i] != '\'')) fail("unquoted attribute");
    char q = s_[i++];
    std::size_t e = i;
    while (e < n && s_[e] != q) {
      if (s_[e] == '<') fail("'<' in attribute");
      ++e;
    }
    if (e >= n) fail("truncated attribute");
    std::string_view value = s_.substr(i, e - i);
    attrs_.push_back(Attr{aname, value});
    i = e + 1;
  }
  pos_ = i;
  name_ = localPart(qname);
  if (selfClosing) {
    if (stack_.size() + 1 > maxDepth_) throw xml::ParseError("XML nesting too deep");
    pendingEnd_ = true;
    pendingName_ = qname;
  } else {
    if (stack_.size() + 1 > maxDepth_) throw xml::ParseError("XML nesting too deep");
    stack_.push_back(qname);
  }
}

std::string_view Parser::rawAttribute(std::string_view local) const {
  for (const Attr& a : attrs_) {
    std::string_view ln = a.name;
    if (ln.size() > local.size()) {
      auto colon = ln.rfind(':');
      if (colon == std::string_view::npos || ln.substr(0, colon) == "xmlns") continue;
      ln = ln.substr(colon + 1);
    }
    if (ln.size() == local.size() && sameName(ln.data(), local)) return a.value;
  }
  return {};
}

bool Parser::hasAttribute(std::string_view local) const {
  for (const Attr& a : attrs_)
    if (localPart(a.name) == local && a.name.substr(0, 6) != "xmlns:") return true;
  return false;
}

std::string Parser::attribute(std::string_view local) const {
  std::string out;
  std::string_view raw = rawAttribute(local);
  if (raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos) out.assign(raw);
  else appendDecoded(out, raw);
  return out;
}

void Parser::appendText(std::string& out) const {
  if (cdata_) out.append(text_);
  else appendDecoded(out, text_);
}

void Parser::skipElement() {
  std::size_t nested = 0;
  while (true) {
    Event e = next();
    if (e == Event::Start) ++nested;
    else if (e == Event::End && nested-- == 0) return;
    else if (e == Event::Eof) fail("truncated document");
  }
}

void Parser::readText(std::string& out) {
  // Fast path for the common "<v>text</v>": plain text (no reference, no carriage return)
  // right before the element's end tag.
  if (!pendingEnd_ && !stack_.empty()) {
    const std::size_t at = findAny<'<', '&', '\r'>(s_, pos_);
    if (at < s_.size() && s_[at] == '<') {
      std::string_view qname = stack_.back();
      if (at + 3 + qname.size() <= s_.size() && s_[at + 1] == '/' && sameName(s_.data() + at + 2, qname) &&
          s_[at + 2 + qname.size()] == '>') {
        out.append(s_.data() + pos_, at - pos_);
        pos_ = at + 3 + qname.size();
        stack_.pop_back();
        name_ = localPart(qname);
        event_ = Event::End;
        return;
      }
    }
  }
  std::size_t nested = 0;
  while (true) {
    Event e = next();
    if (e == Event::Text) appendText(out);
    else if (e == Event::Start) ++nested;
    else if (e == Event::End && nested-- == 0) return;
    else if (e == Event::Eof) fail("truncated document");
  }
}

}  // namespace velmora::ooxml::xmlpull
