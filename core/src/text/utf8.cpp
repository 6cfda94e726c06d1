#include "velmora/text.hpp"

#include <cstdint>
#include <cstring>

#include <utf8proc.h>

namespace velmora::text {

namespace {

// Decodes one code point at s[i]; advances i. Malformed input gives U+FFFD and
// consumes one byte, so decoding always makes progress.
char32_t next(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

template <typename F>
void forEach(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t cp = next(s, i);
    f(cp, start, i);
  }
}

}  // namespace

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  forEach(s, [&](char32_t cp, std::size_t, std::size_t) { out += cp; });
  return out;
}

std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) append(out, cp);
  return out;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  forEach(s, [&](char32_t cp, std::size_t, std::size_t) { n += cp >= 0x10000 ? 2 : 1; });
  return n;
}

std::size_t codePointCount(std::string_view s) {
  std::size_t n = 0;
  forEach(s, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

bool isSpace(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string trim(std::string_view s) {
  std::size_t first = s.size();
  std::size_t last = 0;
  forEach(s, [&](char32_t cp, std::size_t start, std::size_t end) {
    if (isSpace(cp)) return;
    if (first == s.size()) first = start;
    last = end;
  });
  if (first == s.size()) return {};
  return std::string(s.substr(first, last - first));
}

std::string removeSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  forEach(s, [&](char32_t cp, std::size_t start, std::size_t end) {
    if (!isSpace(cp)) out.append(s.substr(start, end - start));
  });
  return out;
}

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  forEach(s, [&](char32_t cp, std::size_t, std::size_t) {
    if (cp < 0x80) {
      out += (cp >= 'A' && cp <= 'Z') ? static_cast<char>(cp + 32) : static_cast<char>(cp);
    } else if (cp == 0x130) {
      // The one full (not simple) lower-case mapping outside Greek final sigma:
      // capital I with dot above becomes i followed by a combining dot.
      out += "i\xCC\x87";
    } else {
      append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
  });
  return out;
}

std::string replaceControls(std::string s) {
  auto isControl = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
  };
  // Every device text passes here and nearly none holds a byte below 0x20, so eight bytes
  // are looked at together first (the lowest flag of (w − 0x20…) & ~w is exact).
  constexpr std::uint64_t spaces = 0x2020202020202020u, highs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (((w - spaces) & ~w & highs) != 0) break;
  }
  while (i < s.size() && !isControl(s[i])) ++i;
  if (i == s.size()) return s;
  std::string out(s, 0, i);
  out.reserve(s.size() + 8);
  for (; i < s.size(); ++i) {
    if (isControl(s[i])) out += "\xEF\xBF\xBD";
    else out += s[i];
  }
  return out;
}

bool isAsciiDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace velmora::text
