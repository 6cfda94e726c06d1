// Number formats and dates: the built-in format table, which formats show dates, and
// the serial numbers of dates.
#include <cstdint>

#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

namespace {

// Counts days from 1970-01-01 in the Gregorian calendar, negative before it. Years are taken to
// start in March, which puts the leap day at the end, and are grouped into eras of 400 years with
// 146097 days each. For 1970-01-01 the year becomes 1969, era 4, year 369 and day 306 of it;
// 584388 + 135080 - 719468 gives 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11; the term with 153 then yields the days before
  // that month without a table.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

// ISO 8601 date and/or time ("2024-01-15", "2024-01-15T10:30:00.5Z", "10:30:00") to a
// serial of the 1900 date system.
bool parseIsoDate(std::string_view s, double& serial) {
  // Reads exactly len digits at pos. It fails on a short text or any other character, signs and
  // spaces included.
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
  // When no date matches, i stays 0 and the whole text is tried as a time: "10:30:00" fails here
  // at its first colon.
  if (num(0, 4, y) && s.size() >= 10 && s[4] == '-' && num(5, 2, mo) && s[7] == '-' && num(8, 2, d)) {
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    // Day zero is 1899-12-30 because the 1900 system counts a 29 February 1900 that never existed;
    // from 1 March 1900 on the serials agree. 2024-01-15 gives 45306.
    days = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                               daysFromCivil(1899, 12, 30));
    i = 10;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) ++i;
    else if (i == s.size()) {
      serial = days;
      return true;
    } else {
      return false;
    }
  }
  int h, mi, sec = 0;
  if (!num(i, 2, h) || i + 5 > s.size() || s[i + 2] != ':' || !num(i + 3, 2, mi)) return false;
  i += 5;
  double frac = 0;
  if (i < s.size() && s[i] == ':') {
    if (!num(i + 1, 2, sec)) return false;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      double scale = 0.1;
      for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
    }
  }
  if (i < s.size() && s[i] == 'Z') ++i;
  // All characters must be used up, so a zone offset such as +08:00 fails, while a final Z is
  // accepted without changing the value. Hour 24 and second 60 pass: "24:00:00" gives 1, a full
  // day.
  if (i != s.size() || h > 24 || mi > 59 || sec > 60) return false;
  serial = days + (h * 3600 + mi * 60 + sec + frac) / 86400.0;
  return true;
}

// Covers ids whose format depends on the locale as well as the fixed ones; builtinFormatCode
// relies on it for date ids it has no code for.
bool isDateFormatId(std::uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

// A custom format is a date or time format when, outside quoted texts, escaped
// characters and bracketed sections (colours, locales, conditions), it uses a date or
// time placeholder, or an elapsed-time section such as [h].
bool isDateFormatCode(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      auto e = code.find('"', i + 1);
      if (e == std::string_view::npos) return false;
      i = e;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after any of these is a literal, a width or a fill, so the d in "\d" is not
      // a placeholder.
      ++i;
    } else if (c == '[') {
      auto e = code.find(']', i + 1);
      if (e == std::string_view::npos) return false;
      std::string_view inner = code.substr(i + 1, e - i - 1);
      if (!inner.empty()) {
        // Setting bit 0x20 lowers an ASCII letter. The section counts only if it repeats one
        // letter: [h] and [mm] pass, while [Magenta] starts with m but has other letters.
        char f = static_cast<char>(inner[0] | 0x20);
        if ((f == 'h' || f == 'm' || f == 's') &&
            inner.find_first_not_of(inner[0]) == std::string_view::npos)
          return true;
      }
      i = e;
    } else {
      char l = static_cast<char>(c | 0x20);
      // One placeholder is enough: "yyyy-mm-dd" returns at its first letter, whereas "General" and
      // "0.00" contain none and reach the end.
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
      if (c == ';') return false;  // only the first section decides
    }
  }
  return false;
}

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
    // A date id without a listed code, such as 30, gets a plain date pattern, so its cells still
    // count as dates; other unknown ids give an empty code.
    default: return isDateFormatId(id) ? "yyyy-mm-dd" : "";
  }
}

// The 1904 system starts at 1904-01-01, which is serial 1462 in the 1900 system. Adding that
// offset turns its day 0 into 1462, so a DateValue always uses the 1900 count.
DateValue dateFromSerial(double serial, bool date1904) { return DateValue{date1904 ? serial + 1462 : serial}; }

}  // namespace velmora::ooxml::reader
