// The reader's shared rules: refusing a workbook, numbers, the text of a part and its
// relationships, attributes read through the pull parser.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ooxml/read_context.hpp"
#include "velmora/text.hpp"

#if !defined(__EMSCRIPTEN__)
#include <locale.h>
#endif

namespace velmora::ooxml::reader {

namespace {

// A part stored in UTF-16 (with a byte order mark, or without one but starting with
// "<" as one 16-bit unit) as UTF-8; other parts are left as they are. Unpaired
// surrogates become U+FFFD. The declaration's encoding name is left: both XML readers
// take the bytes as UTF-8 whatever it says.
void utf16PartToUtf8(std::string& text) {
  if (text.size() < 2) return;
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  bool little;
  std::size_t start = 0;
  if (byte(0) == 0xFF && byte(1) == 0xFE) {
    little = true;
    start = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    little = false;
    start = 2;
  } else if (byte(0) == '<' && byte(1) == 0) {
    little = true;
  } else if (byte(0) == 0 && byte(1) == '<') {
    little = false;
  } else {
    return;
  }
  const auto unit = [&](std::size_t i) -> char32_t {
    return little ? static_cast<char32_t>(byte(i) | (byte(i + 1) << 8)) : static_cast<char32_t>((byte(i) << 8) | byte(i + 1));
  };
  std::string out;
  out.reserve(text.size() / 2 + text.size() / 4);
  std::size_t i = start;
  for (; i + 1 < text.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    text::append(out, cp);
  }
  if (i < text.size()) text::append(out, 0xFFFD);  // an odd trailing byte
  text = std::move(out);
}

bool isTrue(std::string_view v) { return v == "1" || v == "true"; }

}  // namespace

void fail(const std::string& why) { throw WorkbookReadError("unreadable workbook: " + why); }

bool parseNumber(const char* s, double& out) {
  while (*s == ' ') ++s;
  // Fast path: plain integers (most values, every shared-string index).
  const char* p = s;
  bool neg = false;
  if (*p == '-') neg = true, ++p;
  if (*p >= '0' && *p <= '9') {
    std::uint64_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 16) v = v * 10 + static_cast<std::uint64_t>(*p++ - '0'), ++digits;
    if (*p == '\0' || (*p == ' ' && p[1] == '\0')) {
      out = neg ? -static_cast<double>(v) : static_cast<double>(v);
      return true;
    }
  }
  char* end = nullptr;
#if defined(__EMSCRIPTEN__)
  out = std::strtod(s, &end);
#else
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  out = strtod_l(s, &end, c);
#endif
  if (end == s) return false;
  while (*end == ' ') ++end;
  return *end == '\0' && std::isfinite(out);
}

bool parseUnsigned(std::string_view s, std::uint32_t& out) {
  if (s.empty() || s.size() > 9) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  out = v;
  return true;
}

std::string Context::readPart(const std::string& name) {
  std::string text;
  try {
    text = zip.read(name);
  } catch (const zip::ZipError& e) {
    fail(e.what());
  }
  utf16PartToUtf8(text);
  return text;
}

void Context::load(pugi::xml_document& doc, std::string& text) {
  try {
    xmlread::parse(doc, text, limits.maxXmlDepth);
  } catch (const xml::ParseError& e) {
    fail(e.what());
  }
}

xmlread::Relationships Context::relsOf(const std::string& part) {
  std::string name = xmlread::relationshipsPartName(part);
  if (!zip.contains(name)) return {};
  std::string text = readPart(name);
  pugi::xml_document doc;
  load(doc, text);
  return xmlread::parseRelationships(doc, part);
}

bool boolAttr(const pugi::xml_node& n, const char* name, bool dflt) {
  pugi::xml_attribute a = n.attribute(name);
  return a ? isTrue(a.value()) : dflt;
}

bool pullBool(const Pull& p, std::string_view name, bool dflt) {
  return p.hasAttribute(name) ? isTrue(p.rawAttribute(name)) : dflt;
}

bool pullUnsigned(const Pull& p, std::string_view name, std::uint32_t& out) {
  return parseUnsigned(p.rawAttribute(name), out);
}

bool pullNumber(const Pull& p, std::string_view name, double& out) {
  std::string v(p.rawAttribute(name));
  return !v.empty() && parseNumber(v.c_str(), out);
}

void openRoot(Pull& p, std::string_view name) {
  if (p.next() != Pull::Event::Start || p.name() != name) fail("unexpected root element in a part");
}


}  // namespace velmora::ooxml::reader
