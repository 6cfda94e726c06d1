// The SpreadsheetML reader: package -> workbook part -> shared strings, styles and
// worksheets, into the in-memory model.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ooxml/worksheet_access.hpp"
#include "ooxml/xml_pull.hpp"
#include "ooxml/xml_reader.hpp"
#include "ooxml/zip.hpp"
#include "velmora/ooxml/worksheet.hpp"
#include "velmora/text.hpp"

#if !defined(__EMSCRIPTEN__)
#include <locale.h>
#endif

namespace velmora::ooxml {

namespace {

using namespace xmlread;

// Every failure raised in this reader passes through here, so a caller of readWorkbook can catch
// WorkbookReadError for them. Zip and XML errors are caught at the call that raised them and their
// message is passed on. Since it does not return, the catch blocks need no value to return after
// it.
[[noreturn]] void fail(const std::string& why) { throw WorkbookReadError("unreadable workbook: " + why); }

// ---- numbers

bool parseNumber(const char* s, double& out) {
  while (*s == ' ') ++s;
  // Fast path: plain integers (most values, every shared-string index).
  const char* p = s;
  // The integer path takes up to 16 digits, which fit a 64-bit integer without overflow. A
  // fraction, an exponent or a 17th digit leaves p on a character that is not the end, and the
  // whole text is then parsed again from s.
  bool neg = false;
  if (*p == '-') neg = true, ++p;
  if (*p >= '0' && *p <= '9') {
    std::uint64_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 16) v = v * 10 + static_cast<std::uint64_t>(*p++ - '0'), ++digits;
    // One trailing space is accepted here; text with more of them goes to the general path, which
    // skips them all.
    if (*p == '\0' || (*p == ' ' && p[1] == '\0')) {
      out = neg ? -static_cast<double>(v) : static_cast<double>(v);
      return true;
    }
  }
  // The general path must not depend on the process locale: under one with a decimal comma, plain
  // strtod would stop at the point in "1.5". The "C" locale object is created once, on first use,
  // and kept.
  char* end = nullptr;
#if defined(__EMSCRIPTEN__)
  out = std::strtod(s, &end);
#else
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  out = strtod_l(s, &end, c);
#endif
  // By now out has already been written, so its value means something only when the function
  // returns true. Text without digits ends here, trailing text such as "12abc" fails the next
  // test, and infinities and NaN are refused.
  if (end == s) return false;
  while (*end == ' ') ++end;
  return *end == '\0' && std::isfinite(out);
}

// Accepts decimal digits only, with no sign or spaces. The limit of nine characters keeps the
// result at or below 999999999, so the 32-bit arithmetic cannot overflow. On failure out is left
// untouched, and callers rely on that to keep a default they set beforehand.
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

// ---- dates

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end. For 2024-01-15, y becomes 2023.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the day within the March-based year. Adding -3 to an unsigned month wraps round to the
  // right value, so March is 0 and January is 10. For January 15 this is (1530 + 2) / 5 + 14 =
  // 320.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The last constant moves the zero day to 1970-01-01. For 2024-01-15, with era 5 and doe 8720,
  // the result is 730485 + 8720 - 719468 = 19737.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// ISO 8601 date and/or time ("2024-01-15", "2024-01-15T10:30:00.5Z", "10:30:00") to a
// serial of the 1900 date system.
bool parseIsoDate(std::string_view s, double& serial) {
  // Reads a field of exactly len digits at pos. The bounds test comes first, so callers may ask
  // for a field beyond the end of the text and simply get false.
  auto num = [&](std::size_t pos, std::size_t len, int& v) {
    if (pos + len > s.size()) return false;
    v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    return true;
  };
  double days = 0;
  std::size_t i = 0;
  int y, mo, d;
  // The size test stands before s[4] and s[7] are read. A text that is a time alone, such as
  // "10:30:00", fails at the first colon and goes on to the time part with days at 0.
  if (num(0, 4, y) && s.size() >= 10 && s[4] == '-' && num(5, 2, mo) && s[7] == '-' && num(8, 2, d)) {
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    // Counting from 1899-12-30 gives serials that agree with the 1900 date system from March 1900
    // on: 2024-01-15 is 19737 + 25569 = 45306.
    days = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                               daysFromCivil(1899, 12, 30));
    i = 10;
    // After the date comes either a separator with a time or the end of the text. A separator with
    // nothing behind it fails below, because the hour is then missing.
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) ++i;
    else if (i == s.size()) {
      serial = days;
      return true;
    } else {
      return false;
    }
  }
  int h, mi, sec = 0;
  // Hours and minutes are required, seconds are not, so "10:30" is accepted with sec left at 0.
  // The length is checked before the colon is read.
  if (!num(i, 2, h) || i + 5 > s.size() || s[i + 2] != ':' || !num(i + 3, 2, mi)) return false;
  i += 5;
  double frac = 0;
  if (i < s.size() && s[i] == ':') {
    if (!num(i + 1, 2, sec)) return false;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      double scale = 0.1;
      // Each digit weighs a tenth of the one before: ".25" adds 0.2 and then 0.05 seconds.
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
    }
  }
  // A final Z is dropped without shifting the time. A numeric offset such as "+02:00" leaves text
  // behind and is refused by the next test.
  if (i < s.size() && s[i] == 'Z') ++i;
  if (i != s.size() || h > 24 || mi > 59 || sec > 60) return false;
  // "2024-01-15T10:30:00.5Z" gives 45306 + 37800.5 / 86400, about 45306.437506. Hour 24 and second
  // 60 pass the test above, so "24:00" becomes one full day.
  serial = days + (h * 3600 + mi * 60 + sec + frac) / 86400.0;
  return true;
}

// Used for ids that have no format code of their own in the styles part; readStyles tests a custom
// code with isDateFormatCode instead.
bool isDateFormatId(std::uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

// A custom format is a date or time format when, outside quoted texts, escaped
// characters and bracketed sections (colours, locales, conditions), it uses a date or
// time placeholder, or an elapsed-time section such as [h].
bool isDateFormatCode(std::string_view code) {
  // Walks the code once and jumps over the parts that are literal. For example, 0" days" is not a
  // date even though its text holds d, y and s, while yyyy-mm-dd is decided by its first letter.
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      auto e = code.find('"', i + 1);
      // An unclosed quote or bracket makes the rest of the code unreadable, so the format counts
      // as a plain number.
      if (e == std::string_view::npos) return false;
      i = e;
    } else if (c == '\\' || c == '_' || c == '*') {
      // These three take the following character as a literal, as a width or as a fill, so it must
      // not be tested as a placeholder.
      ++i;
    } else if (c == '[') {
      auto e = code.find(']', i + 1);
      if (e == std::string_view::npos) return false;
      std::string_view inner = code.substr(i + 1, e - i - 1);
      if (!inner.empty()) {
        // Setting bit 0x20 turns an ASCII capital into its small letter. The section is an elapsed
        // time when it repeats a single letter h, m or s, so [hh] counts and [Red] is skipped.
        char f = static_cast<char>(inner[0] | 0x20);
        if ((f == 'h' || f == 'm' || f == 's') &&
            inner.find_first_not_of(inner[0]) == std::string_view::npos)
          return true;
      }
      i = e;
    } else {
      char l = static_cast<char>(c | 0x20);
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
      if (c == ';') return false;  // only the first section decides
    }
  }
  return false;
}

// An empty code stands for the General format. Date ids without a case of their own, such as 27,
// get a generic date code, so that a cell readCell turns into a DateValue also has a date format.
std::string builtinFormatCode(std::uint32_t id) {
  switch (id) {
    case 0: return "";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 49: return "@";
    default: return isDateFormatId(id) ? "yyyy-mm-dd" : "";
  }
}

// ---- styles

std::string colorOf(const pugi::xml_node& n) {
  // Reads the rgb attribute alone; a colour element without it, like an absent element, gives an
  // empty string.
  if (!n) return {};
  std::string rgb = n.attribute("rgb").value();
  for (char& c : rgb)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  // Six digits carry no alpha, so an opaque one is put in front: "ff8000" becomes "FFFF8000".
  if (rgb.size() == 6) rgb = "FF" + rgb;
  return rgb;
}

// The format has more line styles than the model, so related ones share a value: hair is kept as
// Thin and slantDashDot as Dashed. An absent, unknown or "none" style gives None.
BorderStyle borderStyleOf(std::string_view s) {
  if (s == "thin" || s == "hair") return BorderStyle::Thin;
  if (s == "medium" || s == "mediumDashed" || s == "mediumDashDot" || s == "mediumDashDotDot") return BorderStyle::Medium;
  if (s == "thick") return BorderStyle::Thick;
  if (s == "dashed" || s == "dashDot" || s == "dashDotDot" || s == "slantDashDot") return BorderStyle::Dashed;
  if (s == "dotted") return BorderStyle::Dotted;
  if (s == "double") return BorderStyle::Double;
  return BorderStyle::None;
}

// The two vectors run in parallel, one entry per xf in cellXfs, and are indexed by the number in a
// cell's s attribute. Being a date is stored apart because it follows from the format id or the
// custom code, which are known while the styles are read.
struct StyleTable {
  std::vector<CellStyle> xfs;
  std::vector<bool> isDate;
};

// The default applies only when the attribute is absent; a value that is present but neither "1"
// nor "true" counts as false.
bool boolAttr(const pugi::xml_node& n, const char* name, bool dflt) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) return dflt;
  std::string_view v = a.value();
  return v == "1" || v == "true";
}

// A boolean property element such as <b/> or <b val="0"/>.
bool flag(const pugi::xml_node& parent, std::string_view name) {
  pugi::xml_node n = child(parent, name);
  if (!n) return false;
  return boolAttr(n, "val", true);
}

// Fonts, fills and borders are collected first, because each xf refers to them by position. Each
// element found adds one entry even when its content is empty, since a skipped entry would shift
// the later indexes.
StyleTable readStyles(pugi::xml_document& doc) {
  StyleTable t;
  pugi::xml_node root = doc.document_element();
  // Custom codes are kept by id rather than by position, as an xf names them by numFmtId.
  std::unordered_map<std::uint32_t, std::string> formats;
  for (pugi::xml_node f : child(root, "numFmts").children()) {
    std::uint32_t id;
    if (is(f, "numFmt") && parseUnsigned(f.attribute("numFmtId").value(), id))
      formats[id] = f.attribute("formatCode").value();
  }
  std::vector<Font> fonts;
  for (pugi::xml_node f : child(root, "fonts").children()) {
    if (!is(f, "font")) continue;
    Font font;
    if (auto n = child(f, "name")) font.name = n.attribute("val").value();
    if (auto n = child(f, "sz")) {
      double v;
      if (parseNumber(n.attribute("val").value(), v)) font.size = v;
    }
    font.bold = flag(f, "b");
    font.italic = flag(f, "i");
    // A <u> element without a val means a single underline, which is where the empty text ends up.
    if (auto u = child(f, "u")) {
      std::string_view v = u.attribute("val").value();
      font.underline = v == "none" ? Underline::None
                       : (v == "double" || v == "doubleAccounting") ? Underline::Double
                                                                     : Underline::Single;
    }
    font.color = colorOf(child(f, "color"));
    fonts.push_back(std::move(font));
  }
  std::vector<Fill> fills;
  for (pugi::xml_node f : child(root, "fills").children()) {
    if (!is(f, "fill")) continue;
    Fill fill;
    pugi::xml_node p = child(f, "patternFill");
    // In a solid pattern the foreground colour is the one that covers the cell. Other patterns
    // leave the fill without a colour.
    if (p && std::string_view(p.attribute("patternType").value()) == "solid") fill.solidColor = colorOf(child(p, "fgColor"));
    fills.push_back(std::move(fill));
  }
  std::vector<Border> borders;
  for (pugi::xml_node b : child(root, "borders").children()) {
    if (!is(b, "border")) continue;
    Border border;
    auto side = [&](const char* name, BorderSide& s) {
      pugi::xml_node n = child(b, name);
      if (!n) return;
      s.style = borderStyleOf(n.attribute("style").value());
      // The colour is kept only for a side that has a line, so a side of style "none" stays equal
      // to an absent one.
      if (s.style != BorderStyle::None) s.color = colorOf(child(n, "color"));
    };
    side("left", border.left);
    side("right", border.right);
    side("top", border.top);
    side("bottom", border.bottom);
    // Some files name the sides start and end instead of left and right; they are used where the
    // usual name gave no line.
    if (border.left.style == BorderStyle::None) side("start", border.left);
    if (border.right.style == BorderStyle::None) side("end", border.right);
    borders.push_back(std::move(border));
  }
  for (pugi::xml_node x : child(root, "cellXfs").children()) {
    if (!is(x, "xf")) continue;
    CellStyle s;
    // A missing or malformed index, or one beyond its list, leaves the default font, fill or
    // border in place. The value in id may be left over from the line before, but it is used only
    // after a successful parse.
    std::uint32_t id = 0;
    if (parseUnsigned(x.attribute("fontId").value(), id) && id < fonts.size()) s.font = fonts[id];
    if (parseUnsigned(x.attribute("fillId").value(), id) && id < fills.size()) s.fill = fills[id];
    if (parseUnsigned(x.attribute("borderId").value(), id) && id < borders.size()) s.border = borders[id];
    std::uint32_t fmt = 0;
    parseUnsigned(x.attribute("numFmtId").value(), fmt);
    // A custom code wins over the built-in meaning of the same id. An xf with no readable numFmtId
    // keeps 0, which is General unless the file defines 0 itself.
    auto custom = formats.find(fmt);
    bool date;
    if (custom != formats.end()) {
      // "General" is stored as an empty code, the same as built-in id 0, so both spellings look
      // alike in the model.
      s.numberFormat = custom->second == "General" ? "" : custom->second;
      date = isDateFormatCode(custom->second);
    } else {
      s.numberFormat = builtinFormatCode(fmt);
      date = isDateFormatId(fmt);
    }
    if (pugi::xml_node a = child(x, "alignment")) {
      std::string_view h = a.attribute("horizontal").value();
      s.alignment.horizontal = h == "left"      ? HorizontalAlignment::Left
                               : h == "center"  ? HorizontalAlignment::Center
                               : h == "centerContinuous" ? HorizontalAlignment::Center
                               : h == "right"   ? HorizontalAlignment::Right
                               : h == "fill"    ? HorizontalAlignment::Fill
                               : h == "justify" ? HorizontalAlignment::Justify
                                                : HorizontalAlignment::General;
      std::string_view v = a.attribute("vertical").value();
      s.alignment.vertical = v == "top"       ? VerticalAlignment::Top
                             : v == "center"  ? VerticalAlignment::Center
                             : v == "justify" ? VerticalAlignment::Justify
                                              : VerticalAlignment::Bottom;
      s.alignment.wrapText = boolAttr(a, "wrapText", false);
    }
    // Both lists must grow together, or the date flags would belong to the wrong styles.
    t.xfs.push_back(std::move(s));
    t.isDate.push_back(date);
  }
  return t;
}

// ---- cell values

std::string joined(const StringItem& item) {
  if (item.runs.size() == 1) return item.runs[0];
  std::string s;
  for (const std::string& r : item.runs) s += r;
  return s;
}

// Takes the item by value so that its strings can be moved. A plain item has at most one run,
// because pullStringItem joins several, which is why runs[0] is the whole text.
CellValue stringItemValue(StringItem item) {
  if (item.rich) {
    RichText rt;
    rt.runs.reserve(item.runs.size());
    for (std::string& r : item.runs) rt.runs.push_back(TextRun{std::move(r)});
    return CellValue{std::in_place_type<RichText>, std::move(rt)};
  }
  return textValue(item.runs.empty() ? std::string() : std::move(item.runs[0]));
}

// The text a hyperlink shows for a cell value.
std::string displayText(const CellValue& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(double d) const { return text::numberToText(d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const DateValue&) const { return {}; }
    std::string operator()(const ErrorValue& e) const { return e.code; }
    std::string operator()(const RichText& r) const {
      std::string s;
      for (const TextRun& run : r.runs) s += run.text;
      return s;
    }
    std::string operator()(const Hyperlink& h) const { return h.text; }
    std::string operator()(const Formula& f) const {
      // The result of a formula is a variant of its own, so it is visited in turn. The if
      // constexpr chain drops the branches that would not compile for a given alternative, and the
      // stated return type lets them return different things.
      return std::visit([](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) return {};
        else if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, double>) return text::numberToText(x);
        else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
        else if constexpr (std::is_same_v<T, ErrorValue>) return x.code;
        else return {};
      }, f.result);
    }
  };
  return std::visit(Visitor{}, v);
}

// A part stored in UTF-16 (with a byte order mark, or without one but starting with
// "<" as one 16-bit unit) as UTF-8; other parts are left as they are. Unpaired
// surrogates become U+FFFD. The declaration's encoding name is left: both XML readers
// take the bytes as UTF-8 whatever it says.
void utf16PartToUtf8(std::string& text) {
  if (text.size() < 2) return;
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  bool little;
  std::size_t start = 0;
  // A byte order mark is skipped through start. The two cases without one keep start at 0, since
  // their first unit is the "<" itself.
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
  // A guess of three bytes per four of input, ample for mainly ASCII text, which needs half; the
  // string still grows if the guess is too small.
  out.reserve(text.size() / 2 + text.size() / 4);
  std::size_t i = start;
  for (; i + 1 < text.size(); i += 2) {
    char32_t cp = unit(i);
    // A high surrogate needs one more complete unit behind it. One at the very end falls into the
    // next branch and is replaced.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half supplies ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // and the extra step of i passes over the low half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Just the high half is replaced; the unit after it is not consumed and is decoded in the
        // next round.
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

// The state shared by the steps of one workbook read. It refers to the archive and the limits, so
// both must outlive it. The shared strings, styles and date1904 must be filled in before the first
// sheet is read, because readCell resolves its values against them at once.
struct Context {
  zip::Reader& zip;
  const ReadLimits& limits;
  std::vector<CellValue> sharedStrings;
  StyleTable styles;
  bool date1904 = false;
  // Counts cells over the sheets together, so maxCells limits the workbook and not a single sheet.
  std::size_t cells = 0;

  std::string readPart(const std::string& name) {
    std::string text;
    try {
      text = zip.read(name);
    } catch (const zip::ZipError& e) {
      fail(e.what());
    }
    utf16PartToUtf8(text);
    return text;
  }
  // The text is passed as a modifiable buffer, and callers declare it just before the document so
  // that it lives longer. Keep that order, as a parser working in place leaves nodes that point
  // into it.
  void load(pugi::xml_document& doc, std::string& text) {
    try {
      parse(doc, text, limits.maxXmlDepth);
    } catch (const ParseError& e) {
      fail(e.message);
    }
  }
  Relationships relsOf(const std::string& part) {
    std::string name = relationshipsPartName(part);
    // A part without a relationships part is normal and simply has none. An empty part name asks
    // for the relationships of the package itself.
    if (!zip.contains(name)) return {};
    std::string text = readPart(name);
    pugi::xml_document doc;
    load(doc, text);
    return parseRelationships(doc, part);
  }
};

// Dates in the model use the 1900 system. The 1904 system starts 1462 days later, so its serial 0,
// 1904-01-01, is stored as 1462.
DateValue dateFromSerial(double serial, bool date1904) { return DateValue{date1904 ? serial + 1462 : serial}; }

// ---- streaming parts

using xmlpull::forChildren;
using Pull = xmlpull::Parser;

bool pullBool(const Pull& p, std::string_view name, bool dflt) {
  if (!p.hasAttribute(name)) return dflt;
  std::string_view v = p.rawAttribute(name);
  return v == "1" || v == "true";
}

bool pullUnsigned(const Pull& p, std::string_view name, std::uint32_t& out) {
  return parseUnsigned(p.rawAttribute(name), out);
}

// Copies the attribute because parseNumber needs a terminated string, while the parser hands out a
// view into the part's text. An empty value leaves out as the caller set it.
bool pullNumber(const Pull& p, std::string_view name, double& out) {
  std::string v(p.rawAttribute(name));
  return !v.empty() && parseNumber(v.c_str(), out);
}

// A string item (<si>, <is>): plain <t> or the runs' texts; phonetic runs are left out.
StringItem pullStringItem(Pull& p) {
  StringItem item;
  // A callback given to forChildren consumes the element it is called for, by reading its text,
  // walking its children or skipping it. Keep this when adding a branch, or the parser and the
  // loop would disagree about where they are.
  forChildren(p, [&item](Pull& p) {
    std::string_view n = p.name();
    if (n == "t") {
      std::string t;
      p.readText(t);
      // Escapes have the form _xHHHH_, so a text without "_x" can be moved as it is, which spares
      // the decoding for ordinary strings.
      item.runs.push_back(t.find("_x") == std::string::npos ? std::move(t) : decodeEscapes(t));
    } else if (n == "r") {
      item.rich = true;
      std::string t;
      forChildren(p, [&t](Pull& p) {
        if (p.name() == "t") p.readText(t);
        else p.skipElement();
      });
      item.runs.push_back(t.find("_x") == std::string::npos ? std::move(t) : decodeEscapes(t));
    } else {
      p.skipElement();  // rPh, phoneticPr
    }
  });
  // Several <t> elements in a plain item are joined into one run, because stringItemValue takes
  // the first run as the whole text. Rich items keep their runs apart.
  if (!item.rich && item.runs.size() > 1) {
    std::string joined;
    for (auto& r : item.runs) joined += r;
    item.runs.assign(1, std::move(joined));
  }
  return item;
}

// Rejects a part whose first event is not the start of the expected element, before its content is
// interpreted.
void openRoot(Pull& p, std::string_view name) {
  if (p.next() != Pull::Event::Start || p.name() != name) fail("unexpected root element in a part");
}

void readSharedStrings(Context& ctx, const std::string& part) {
  std::string text = ctx.readPart(part);
  try {
    Pull p(text, ctx.limits.maxXmlDepth);
    openRoot(p, "sst");
    forChildren(p, [&ctx](Pull& p) {
      // Each <si> adds one entry, even an empty one, because cells refer to shared strings by
      // position.
      if (p.name() == "si") ctx.sharedStrings.push_back(stringItemValue(pullStringItem(p)));
      else p.skipElement();
    });
  } catch (const xmlpull::Error& e) {
    fail(e.message);
  }
}

// A link as read from the sheet. It is kept until the whole part has been read, because id can be
// resolved only through the sheet's relationships and the target cells must be in their final
// order.
struct LinkRef {
  CellRange range;
  std::string id, location;
};

// Reads one worksheet part in a single pass and writes straight into the worksheet's own rows.
// Elements may come with rows or cells out of order; this is noted in flags and repaired
// afterwards, so that well-ordered sheets pay nothing for it.
class SheetReader {
 public:
  SheetReader(Context& ctx, Worksheet& ws)
      : ctx_(ctx), ws_(ws), rows_(detail::WorksheetAccess::rows(ws)), sheetStyle_(ctx.styles.xfs.size(), -1) {}

  void read(Pull& p) {
    openRoot(p, "worksheet");
    forChildren(p, [this](Pull& p) {
      std::string_view n = p.name();
      if (n == "sheetData") readSheetData(p);
      else if (n == "mergeCells") readMerges(p);
      else if (n == "sheetViews") readViews(p);
      else if (n == "sheetPr") {
        forChildren(p, [this](Pull& p) {
          if (p.name() == "pageSetUpPr") {
            // Page setup is spread over two elements, this one and pageSetup. Each starts from the
            // current value and changes its own fields, so neither wipes out what the other set.
            PageSetup setup = ws_.pageSetup();
            setup.fitToPage = pullBool(p, "fitToPage", false);
            ws_.setPageSetup(setup);
          }
          p.skipElement();
        });
      } else if (n == "pageSetup") {
        readPageSetup(p);
        p.skipElement();
      } else if (n == "autoFilter") {
        ws_.setAutoFilter(parseRangeReference(p.rawAttribute("ref")));
        p.skipElement();
      } else if (n == "cols") {
        readColumns(p);
      } else if (n == "hyperlinks") {
        forChildren(p, [this](Pull& p) {
          if (p.name() == "hyperlink")
            if (auto range = parseRangeReference(p.rawAttribute("ref")))
              links_.push_back(LinkRef{*range, p.attribute("id"), p.attribute("location")});
          p.skipElement();
        });
      } else {
        p.skipElement();
      }
    });
    // Must come last: readSheet searches the rows by binary search and relies on this order.
    normalizeRows();
  }

  const std::vector<LinkRef>& links() const { return links_; }

 private:
  // Adds a style to the worksheet the first time it is used and returns the same id after that, so
  // the sheet holds the styles it needs and not the whole table. An index outside the table gives
  // 0, the id of a cell without a style.
  std::uint32_t styleId(std::uint32_t xf) {
    if (xf >= sheetStyle_.size()) return 0;
    if (sheetStyle_[xf] < 0) sheetStyle_[xf] = ws_.addStyle(ctx_.styles.xfs[xf]);
    return static_cast<std::uint32_t>(sheetStyle_[xf]);
  }

  void readSheetData(Pull& p) {
    forChildren(p, [this](Pull& p) {
      if (p.name() != "row") {
        p.skipElement();
        return;
      }
      std::uint32_t r;
      // A row without a number follows the one before it; the first such row is 1.
      if (pullUnsigned(p, "r", r)) rowNumber_ = r;
      else ++rowNumber_;
      if (rowNumber_ == 0 || rowNumber_ > kMaxRows) fail("row number out of range");
      // An equal number also clears the flag, since a repeated row has to be merged by
      // normalizeRows.
      if (!rows_.empty() && rows_.back().index >= rowNumber_) rowsSorted_ = false;
      // Neighbouring rows tend to be equally wide, so the size of the last one is reserved for the
      // next. It has to be read before push_back adds the new, empty row.
      std::size_t previousCells = rows_.empty() ? 0 : rows_.back().cells.size();
      rows_.push_back(Row{rowNumber_, 0, false, {}});
      Row& row = rows_.back();
      row.cells.reserve(previousCells);
      double h;
      if (pullNumber(p, "ht", h) && h >= 0) row.height = h;
      row.hidden = pullBool(p, "hidden", false);
      // Both are per row: a cell without a reference counts on from the cell before it, starting
      // at column 1.
      column_ = 0;
      cellsSorted_ = true;
      forChildren(p, [this, &row](Pull& p) {
        if (p.name() == "c") readCell(p, row);
        else p.skipElement();
      });
      if (!cellsSorted_) {
        // The sort is stable, so cells of the same column stay in file order and the later one
        // overwrites the earlier. Columns 3, 1, 3 end as 1 and 3, with the content of the second
        // 3.
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> unique;  // the last of duplicate cells wins
        for (Cell& c : row.cells) {
          if (!unique.empty() && unique.back().column == c.column) unique.back() = std::move(c);
          else unique.push_back(std::move(c));
        }
        row.cells = std::move(unique);
      }
    });
  }

  void readCell(Pull& p, Row& row) {
    // Counted before the cell is stored, so exactly maxCells cells are accepted and the next one
    // ends the read.
    if (++ctx_.cells > ctx_.limits.maxCells) fail("too many cells");
    std::string_view ref = p.rawAttribute("r");
    if (!ref.empty()) {
      auto pos = parseCellReference(ref);
      if (!pos) fail("bad cell reference");
      column_ = pos->column;  // the row of the reference is that of the enclosing row
    } else {
      ++column_;
    }
    if (column_ == 0 || column_ > kMaxColumns) fail("column number out of range");
    // Repeated columns count as unsorted too, so that the duplicates are removed at the end of the
    // row.
    if (!row.cells.empty() && row.cells.back().column >= column_) cellsSorted_ = false;
    Cell cell{column_, 0, {}};
    // Without an s attribute xf stays 0, so the date test uses the first entry of the style table.
    std::uint32_t xf = 0;
    if (pullUnsigned(p, "s", xf)) cell.style = styleId(xf);
    bool dateFormat = xf < ctx_.styles.isDate.size() && ctx_.styles.isDate[xf];
    std::string_view type = p.rawAttribute("t");  // a view into the part's text, stable while reading
    // The two buffers are members so that their memory is reused from cell to cell; they must be
    // emptied here, or a cell without <v> would see the text of the one before.
    v_.clear();
    f_.clear();
    bool hasV = false, hasF = false;
    std::optional<StringItem> inlineItem;
    forChildren(p, [&](Pull& p) {
      std::string_view n = p.name();
      if (n == "v") {
        hasV = true;
        p.readText(v_);
      } else if (n == "f") {
        hasF = true;
        p.readText(f_);
      } else if (n == "is") {
        inlineItem = pullStringItem(p);
      } else {
        p.skipElement();
      }
    });
    const char* vtext = v_.c_str();
    CellValue& value = cell.value;
    if (type == "s") {
      std::uint32_t index;
      // The text of the cell is an index into the shared strings. An index that is malformed or
      // too large leaves the cell empty instead of ending the read.
      if (hasV && parseUnsigned(v_, index) && index < ctx_.sharedStrings.size()) value = ctx_.sharedStrings[index];
    } else if (type == "inlineStr") {
      if (inlineItem) value = stringItemValue(std::move(*inlineItem));
      else if (hasV) value = textValue(decodeEscapes(v_));
    } else if (type == "str") {
      // A formula without a stored result stays without one, while a string cell with neither
      // value nor formula becomes an empty text.
      if (hasV || !hasF) value = textValue(decodeEscapes(v_));
    } else if (type == "b") {
      if (hasV) value = booleanValue(v_ == "1" || v_ == "true");
    } else if (type == "e") {
      if (hasV) value = CellValue{std::in_place_type<ErrorValue>, ErrorValue{v_}};
    } else if (type == "d") {
      double serial;
      // An ISO date already comes out in the 1900 system, so it bypasses dateFromSerial and the
      // 1904 shift. Text that is not a date is kept as text, so it is not lost.
      if (hasV && parseIsoDate(v_, serial)) value = CellValue{std::in_place_type<DateValue>, DateValue{serial}};
      else if (hasV && !v_.empty()) value = textValue(v_);
    } else {
      // Numbers, with or without an explicit type. The file stores dates as plain numbers, so the
      // style alone tells them apart: 45306 under a date format becomes a DateValue, otherwise a
      // number.
      double d;
      if (hasV && parseNumber(vtext, d)) {
        if (dateFormat) value = CellValue{std::in_place_type<DateValue>, dateFromSerial(d, ctx_.date1904)};
        else value = numberValue(d);
      }
    }
    // What was read so far is the stored result of the formula. It is moved into a separate
    // Formula first, because emplace destroys the value that the result is taken from.
    if (hasF) {
      Formula formula;
      formula.expression = f_;
      std::visit([&formula](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, RichText>) {
          std::string s;
          for (TextRun& run : x.runs) s += run.text;
          // Rich text is reduced to its plain characters as a formula result. The empty branch
          // below covers links, which readSheet attaches later, and formulas, which are put in
          // place after this visit.
          formula.result = std::move(s);
        } else if constexpr (std::is_same_v<T, Hyperlink> || std::is_same_v<T, Formula>) {
        } else {
          formula.result = std::move(x);
        }
      }, value);
      value.emplace<Formula>(std::move(formula));
    }
    row.cells.push_back(std::move(cell));
  }

  void normalizeRows() {
    // The usual case, rows in rising order without repeats, ends here with no copying.
    if (rowsSorted_) return;
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    std::vector<Row> unique;
    for (Row& r : rows_) {
      if (!unique.empty() && unique.back().index == r.index) {
        Row& u = unique.back();
        for (Cell& c : r.cells) {
          // Works because the cells of each row are already sorted and free of duplicates when
          // readSheetData is done with it. If row 5 has columns 1 and 3 and a second row 5 has 2
          // and 3, the result is 1, 2, 3, with column 3 from the later row.
          auto it = std::lower_bound(u.cells.begin(), u.cells.end(), c.column,
                                     [](const Cell& x, std::uint32_t col) { return x.column < col; });
          if (it != u.cells.end() && it->column == c.column) *it = std::move(c);
          else u.cells.insert(it, std::move(c));
        }
        // A later part of the same row changes the height only if it states one.
        if (r.height > 0) u.height = r.height;
      } else {
        unique.push_back(std::move(r));
      }
    }
    rows_ = std::move(unique);
  }

  void readMerges(Pull& p) {
    std::vector<CellRange>& merges = detail::WorksheetAccess::merges(ws_);
    forChildren(p, [&merges](Pull& p) {
      if (p.name() == "mergeCell")
        if (auto range = parseRangeReference(p.rawAttribute("ref")))
          if (range->firstRow != range->lastRow || range->firstColumn != range->lastColumn) merges.push_back(*range);
      p.skipElement();
    });
  }

  void readViews(Pull& p) {
    bool seen = false;
    forChildren(p, [this, &seen](Pull& p) {
      // A sheet can have several views, but the model keeps one set of view options, so the first
      // view decides.
      if (p.name() != "sheetView" || seen) {
        p.skipElement();
        return;
      }
      seen = true;
      ws_.setShowGridLines(pullBool(p, "showGridLines", true));
      forChildren(p, [this](Pull& p) {
        if (p.name() == "pane") {
          std::string_view state = p.rawAttribute("state");
          // In a frozen pane the split positions count rows and columns, which is what freeze
          // expects; panes in other states are passed over.
          if (state == "frozen" || state == "frozenSplit") {
            double ys = 0, xs = 0;
            pullNumber(p, "ySplit", ys);
            pullNumber(p, "xSplit", xs);
            // An absent split stays 0. The range is tested before the cast, since converting a
            // negative or too large double to an unsigned integer is undefined; a value outside it
            // keeps the present setting.
            ws_.freeze(ys >= 0 && ys <= kMaxRows ? static_cast<std::uint32_t>(ys) : ws_.frozenRows(),
                       xs >= 0 && xs <= kMaxColumns ? static_cast<std::uint32_t>(xs) : ws_.frozenColumns());
          }
        }
        p.skipElement();
      });
    });
  }

  void readPageSetup(Pull& p) {
    // Begins with the current setup so that fitToPage from sheetPr survives. The caller skips the
    // element afterwards, as this method reads nothing but attributes.
    PageSetup setup = ws_.pageSetup();
    std::uint32_t v;
    if (pullUnsigned(p, "paperSize", v)) setup.paperSize = v;
    std::string_view o = p.rawAttribute("orientation");
    setup.orientation = o == "landscape"  ? Orientation::Landscape
                        : o == "portrait" ? Orientation::Portrait
                                          : Orientation::Default;
    if (pullUnsigned(p, "fitToWidth", v)) setup.fitToWidth = v;
    if (pullUnsigned(p, "fitToHeight", v)) setup.fitToHeight = v;
    ws_.setPageSetup(setup);
  }

  void readColumns(Pull& p) {
    auto& columns = detail::WorksheetAccess::columns(ws_);
    forChildren(p, [this, &columns](Pull& p) {
      std::uint32_t first, last;
      // Since first <= last is tested here, the subtraction below cannot wrap.
      if (p.name() == "col" && pullUnsigned(p, "min", first) && pullUnsigned(p, "max", last) && first > 0 &&
          first <= last && last <= kMaxColumns) {
        // With min 1 and max 1000, last becomes 257, so one element fills at most 257 columns.
        if (last - first > 256) last = first + 256;  // whole-sheet ranges carry nothing we use per column
        Column col;
        double w = 0;
        if (pullNumber(p, "width", w) && w > 0) col.width = w;
        std::uint32_t xf;
        if (pullUnsigned(p, "style", xf)) col.style = styleId(xf);
        col.hidden = pullBool(p, "hidden", false);
        for (std::uint32_t i = first; i <= last; ++i) columns[i] = col;
      }
      p.skipElement();
    });
  }

  Context& ctx_;
  Worksheet& ws_;
  std::vector<Row>& rows_;
  // Indexed by xf: the worksheet's style id, or -1 while the style has not been added to this
  // sheet.
  std::vector<std::int64_t> sheetStyle_;
  std::vector<LinkRef> links_;
  // rowsSorted_ holds for the whole sheet, while cellsSorted_ is set again for each row.
  bool rowsSorted_ = true, cellsSorted_ = true;
  std::uint32_t rowNumber_ = 0, column_ = 0;
  std::string v_, f_;
};

void readSheet(Context& ctx, Worksheet& ws, const std::string& part) {
  std::string text = ctx.readPart(part);
  // Created outside the try block because its links are needed after the parse has ended.
  SheetReader reader(ctx, ws);
  try {
    Pull p(text, ctx.limits.maxXmlDepth);
    reader.read(p);
  } catch (const xmlpull::Error& e) {
    fail(e.message);
  }
  std::vector<Row>& rows = detail::WorksheetAccess::rows(ws);

  // Hyperlinks and notes need the sheet's relationships.
  Relationships rels = ctx.relsOf(part);
  for (const LinkRef& link : reader.links()) {
    const CellRange* range = &link.range;
    std::string target;
    if (!link.id.empty()) {
      auto it = rels.find(link.id);
      if (it != rels.end()) target = it->second.target;
    }
    // A location names a place inside the target, so it is added as a fragment. A link with no id
    // becomes a target such as "#Sheet2!A1", within the workbook.
    if (!link.location.empty()) target += "#" + link.location;
    // Nothing to point at, for example when the id is not among the relationships and there is no
    // location.
    if (target.empty()) continue;
    // Finds the first stored row of the range by binary search and then walks stored rows only, so
    // a link over a huge range costs no more than the cells that exist.
    auto first = std::lower_bound(rows.begin(), rows.end(), range->firstRow,
                                  [](const Row& r, std::uint32_t i) { return r.index < i; });
    for (auto r = first; r != rows.end() && r->index <= range->lastRow; ++r) {
      for (Cell& c : r->cells) {
        // Cells without a value are passed over, so a link does not create content. Where links
        // overlap, the first one in the file is kept.
        if (c.column < range->firstColumn || c.column > range->lastColumn || !hasValue(c.value)) continue;
        if (std::holds_alternative<Hyperlink>(c.value)) continue;
        // The display text is worked out before the assignment replaces the value it is taken
        // from.
        c.value = CellValue{std::in_place_type<Hyperlink>, Hyperlink{displayText(c.value), target}};
      }
    }
  }
  for (const auto& [id, rel] : rels) {
    if (rel.external || !typeIs(rel, "comments") || !ctx.zip.contains(rel.target)) continue;
    std::string ctext = ctx.readPart(rel.target);
    pugi::xml_document cdoc;
    ctx.load(cdoc, ctext);
    pugi::xml_node croot = cdoc.document_element();
    std::vector<std::string> authors;
    // Notes name their author by position in this list, so empty names are stored too.
    for (pugi::xml_node a : child(croot, "authors").children())
      if (is(a, "author")) authors.emplace_back(a.child_value());
    for (pugi::xml_node c : child(croot, "commentList").children()) {
      if (!is(c, "comment")) continue;
      auto pos = parseCellReference(c.attribute("ref").value());
      if (!pos) continue;
      std::uint32_t a = 0;
      std::string author;
      // An absent or unknown author index leaves the name empty, and the note is kept.
      if (parseUnsigned(c.attribute("authorId").value(), a) && a < authors.size()) author = authors[a];
      ws.setNote(pos->row, pos->column, joined(readStringItem(child(c, "text"))), author);
    }
  }
}

}  // namespace

Workbook readWorkbook(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
  // The four bytes begin the signature of an OLE compound file, the container used for
  // password-protected workbooks and the old binary format. Testing for it before the zip reader
  // runs gives the user a clearer message than a broken archive would.
  if (bytes.size() >= 8 && bytes[0] == 0xD0 && bytes[1] == 0xCF && bytes[2] == 0x11 && bytes[3] == 0xE0)
    fail("an OLE compound file (encrypted or legacy workbook)");
  zip::Limits zl;
  zl.maxEntrySize = limits.maxPartSize;
  zl.maxTotalSize = limits.maxPackageSize;
  zl.maxEntries = limits.maxEntries;
  // An optional, so that the archive can be built inside the try block and still live to the end
  // of the function; the context keeps a reference to it.
  std::optional<zip::Reader> archive;
  try {
    archive.emplace(bytes, zl);
  } catch (const zip::ZipError& e) {
    fail(e.what());
  }
  // The values are given by position and must follow the order of the fields in Context.
  Context ctx{*archive, limits, {}, {}, false, 0};

  // The workbook part, found through the package relationships.
  std::string workbookPart;
  for (const auto& [id, rel] : ctx.relsOf(""))
    if (!rel.external && typeIs(rel, "officeDocument")) workbookPart = rel.target;
  // A package whose relationships are missing or point to an absent part is still read if its
  // workbook has the customary name.
  if (workbookPart.empty() || !archive->contains(workbookPart)) workbookPart = "xl/workbook.xml";
  if (!archive->contains(workbookPart)) fail("no workbook part");

  std::string wbText = ctx.readPart(workbookPart);
  pugi::xml_document wbDoc;
  ctx.load(wbDoc, wbText);
  pugi::xml_node wbRoot = wbDoc.document_element();
  if (!is(wbRoot, "workbook")) fail("not a workbook part");
  // Has to be known before the sheets are read, as readCell converts date serials on the spot.
  if (pugi::xml_node pr = child(wbRoot, "workbookPr")) ctx.date1904 = boolAttr(pr, "date1904", false);
  Relationships wbRels = ctx.relsOf(workbookPart);

  // Shared strings and styles may come in either order, but this loop must finish before the
  // sheets are read. Cells that refer to a part that was not found stay empty or unstyled.
  for (const auto& [id, rel] : wbRels) {
    if (rel.external || !archive->contains(rel.target)) continue;
    if (typeIs(rel, "sharedStrings")) {
      readSharedStrings(ctx, rel.target);
    } else if (typeIs(rel, "styles")) {
      std::string text = ctx.readPart(rel.target);
      pugi::xml_document doc;
      ctx.load(doc, text);
      ctx.styles = readStyles(doc);
    }
  }

  Workbook wb;
  pugi::xml_node sheets = child(wbRoot, "sheets");
  std::vector<std::string> parts;
  std::vector<std::int64_t> worksheetOfTab;  // tab position -> worksheet index, -1 for other sheets
  for (pugi::xml_node s : sheets.children()) {
    if (!is(s, "sheet")) continue;
    pugi::xml_attribute rid = attribute(s, "id");
    auto it = wbRels.find(rid.value());
    // Each tab takes a place, even if it is no worksheet, because localSheetId below counts all
    // tabs. A worksheet, a chart and a worksheet give 0, -1, 1.
    worksheetOfTab.push_back(-1);
    if (it == wbRels.end() || !typeIs(it->second, "worksheet")) continue;  // chart and dialog sheets
    worksheetOfTab.back() = static_cast<std::int64_t>(wb.worksheets.size());
    Worksheet& ws = wb.addWorksheet(s.attribute("name").value());
    std::string_view state = s.attribute("state").value();
    ws.setVisibility(state == "hidden"       ? SheetVisibility::Hidden
                     : state == "veryHidden" ? SheetVisibility::VeryHidden
                                             : SheetVisibility::Visible);
    parts.push_back(it->second.target);
  }
  // The sheets are read after the list is complete; parts[i] belongs to worksheets[i], since both
  // are extended in the same step.
  for (std::size_t i = 0; i < parts.size(); ++i) readSheet(ctx, wb.worksheets[i], parts[i]);

  // Print areas (defined names local to a sheet, indexed by tab position among all sheets).
  for (pugi::xml_node dn : child(wbRoot, "definedNames").children()) {
    if (!is(dn, "definedName") || std::string_view(dn.attribute("name").value()) != "_xlnm.Print_Area") continue;
    std::uint32_t local;
    // Skips a name that is not local to a sheet, that points past the last tab, or whose tab has
    // no worksheet in the model.
    if (!parseUnsigned(dn.attribute("localSheetId").value(), local) || local >= worksheetOfTab.size() ||
        worksheetOfTab[local] < 0)
      continue;
    std::string_view ref = dn.child_value();
    auto bang = ref.rfind('!');
    if (bang != std::string_view::npos) ref = ref.substr(bang + 1);
    auto comma = ref.find(',');
    if (comma != std::string_view::npos) ref = ref.substr(0, comma);
    wb.worksheets[static_cast<std::size_t>(worksheetOfTab[local])].setPrintArea(parseRangeReference(ref));
  }

  // Core properties.
  for (const auto& [id, rel] : ctx.relsOf("")) {
    if (rel.external || !typeIs(rel, "core-properties") || !archive->contains(rel.target)) continue;
    std::string text = ctx.readPart(rel.target);
    pugi::xml_document doc;
    ctx.load(doc, text);
    pugi::xml_node root = doc.document_element();
    // An element that is absent yields an empty string, so properties the file leaves out are
    // simply empty.
    wb.properties.creator = child(root, "creator").child_value();
    wb.properties.title = child(root, "title").child_value();
  }
  return wb;
}

}  // namespace velmora::ooxml
