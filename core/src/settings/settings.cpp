/*
 * Converts settings between stored JSON and the Settings struct, and checks them. The fields stay
 * Json values, so a wrong value can be kept and reported; the accessors interpret it on each call.
 * There are two ways in: loadSettings repairs stored text by filling in defaults, while
 * settingsFromJson takes the fields as they are, leaving validateSettings to report what is wrong.
 * Number fields go through settingNumber in both the accessors and the validation, so the two
 * agree on what counts as valid.
 */
#include "velmora/settings.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "velmora/colors.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// settingsFromJson and settingsToJson pair these names with struct members by position. A new
// field must go at the same place in all three lists.
const char* const kFieldNames[] = {"maxU",     "perRow",          "colors",       "customTypes",
                                   "language", "descriptionMode", "showRackStats"};

// Handles base 16 and bases up to 10 only.
bool isDigitIn(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < static_cast<char>('0' + base);
}

// JavaScript's StringToNumber over an already trimmed text.
double textToNumber(std::string_view s) {
  // Empty text is 0, not NaN. numberOrDefault then uses the fallback, while capacity and
  // racksPerRow reject it as out of range.
  if (s.empty()) return 0;
  // "0x1F" reads as 31. A bare "0x" and a signed "-0x10" skip this branch and end as NaN in the
  // decimal scan, which stops at the "x".
  if (s.size() > 2 && s[0] == '0') {
    int base = 0;
    switch (s[1]) {
      case 'x': case 'X': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base) {
      double value = 0;
      for (char c : s.substr(2)) {
        if (!isDigitIn(c, base)) return kNaN;
        // Setting bit 0x20 turns an upper-case letter into lower case: "F" becomes "f", worth 5 +
        // 10 = 15.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + digit;
      }
      return value;
    }
  }
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  if (s.substr(i) == "Infinity")
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigitIn(s[i], 10)) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigitIn(s[i], 10)) ++i, ++fracDigits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (intDigits + fracDigits == 0) return kNaN;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigitIn(s[i], 10)) ++i, ++expDigits;
    if (expDigits == 0) return kNaN;
  }
  // Anything left over makes the whole text invalid, so "42U" is NaN rather than 42.
  if (i != s.size()) return kNaN;
  // The text is a plain decimal literal now; strtod reads it in the "C" locale rules
  // for "." (the core never changes the locale).
  return std::strtod(std::string(s).c_str(), nullptr);
}

// The finite test rejects NaN and infinity, so callers can cast the value to int after a true
// result.
bool isWholeInRange(double value, double low, double high) {
  return std::isfinite(value) && std::floor(value) == value && value >= low && value <= high;
}

// The text "42" becomes the integer 42, and 0 or unreadable input becomes the fallback. A value
// such as 42.5 is kept so that validation can report it. The bound is 2^53: whole doubles below it
// convert exactly to a 64-bit integer.
Json numberOrDefault(const Json& stored, int fallback) {
  const double value = settingNumber(stored);
  if (std::isnan(value) || value == 0) return fallback;
  if (std::isinf(value)) return value;  // kept as stored; validation reports it
  if (std::floor(value) == value && std::abs(value) < 9007199254740992.0)
    return static_cast<std::int64_t>(value);
  return value;
}

}  // namespace

Json defaultColorMap() {
  Json colors = Json::object();
  for (const auto& [type, color] : defaultTypeColors) colors[std::string(type)] = color;
  return colors;
}

// Null, booleans, arrays and objects give NaN, which fails every range check.
double settingNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return textToNumber(text::trim(value.get_ref<const std::string&>()));
  return kNaN;
}

// Returns 0 for an unusable value; as the range starts at 1, 0 cannot be mistaken for a real
// capacity.
int Settings::capacity() const {
  const double v = settingNumber(maxU);
  return isWholeInRange(v, 1, 60) ? static_cast<int>(v) : 0;
}

int Settings::racksPerRow() const {
  const double v = settingNumber(perRow);
  return isWholeInRange(v, 1, 10) ? static_cast<int>(v) : 0;
}

std::string_view Settings::languageCode() const {
  return language.is_string() ? normalizeLanguage(language.get_ref<const std::string&>())
                              : normalizeLanguage("");
}

// Returns the stored text without checking its format, unlike resolveTypeColor, which skips a
// malformed colour.
std::optional<std::string> Settings::colorFor(std::string_view key) const {
  if (!colors.is_object()) return std::nullopt;
  auto it = colors.find(std::string(key));
  if (it == colors.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A field that is not an object, such as the null settingsFromJson leaves when it is absent, is
// replaced first and its old value is lost.
void Settings::setColor(std::string_view key, std::string_view color) {
  if (!colors.is_object()) colors = Json::object();
  colors[std::string(key)] = color;
}

// Malformed entries are skipped, so an index into this list may differ from the position in
// customTypes.
std::vector<CustomType> Settings::customTypeList() const {
  std::vector<CustomType> list;
  if (!customTypes.is_array()) return list;
  for (const auto& entry : customTypes) {
    if (!entry.is_object()) continue;
    auto name = entry.find("name");
    auto color = entry.find("color");
    if (name == entry.end() || color == entry.end() || !name->is_string() || !color->is_string()) continue;
    list.push_back({name->get<std::string>(), color->get<std::string>()});
  }
  return list;
}

// Adds without checking name or colour; validateSettings reports duplicates and bad formats.
void Settings::addCustomType(const CustomType& type) {
  if (!customTypes.is_array()) customTypes = Json::array();
  customTypes.push_back(Json{{"name", type.name}, {"color", type.color}});
}

Settings defaultSettings() { return Settings{}; }

// Null means the default. Another non-text value comes back as its JSON text, so 5 becomes "5" and
// validation can compare it with the known modes.
std::string getDescriptionMode(const Settings& settings) {
  const Json& mode = settings.descriptionMode;
  if (mode.is_null()) return "inside";
  if (mode.is_string()) return mode.get<std::string>();
  return mode.dump();
}

// Only an explicit false hides the statistics; null or a wrong type shows them.
bool isRackStatsShown(const Settings& settings) {
  return !(settings.showRackStats.is_boolean() && settings.showRackStats.get<bool>() == false);
}

// Collects the problems instead of stopping at the first, in the language of the settings
// themselves. An empty result means the checks passed.
std::vector<std::string> validateSettings(const Settings& settings) {
  const std::string_view lang = settings.languageCode();
  std::vector<std::string> problems;
  auto add = [&](std::string_view key, MessageParams params = {}) {
    problems.push_back(translate(key, lang, params));
  };

  const std::string mode = getDescriptionMode(settings);
  bool modeValid = false;
  for (auto m : descriptionModes) modeValid = modeValid || mode == m;
  if (!modeValid) add("设备说明显示方式无效。");

  if (!settings.showRackStats.is_null() && !settings.showRackStats.is_boolean()) add("机柜统计显示设置无效。");

  if (!isWholeInRange(settingNumber(settings.maxU), 1, 60)) add("机柜最大 U 数需为 1–60 的整数。");
  if (!isWholeInRange(settingNumber(settings.perRow), 1, 10)) add("每排机柜数需为 1–10 的整数。");

  const Json& list = settings.customTypes;
  if (list.is_null()) return problems;
  if (!list.is_array()) {
    add("新增设备类型设置格式无效。");
    return problems;
  }
  // Starts with the built-in canonical names, so a custom type that repeats one of them, or an
  // alias canonicalType maps to it, counts as a duplicate.
  std::set<std::string> taken;
  for (const auto& entry : typeVocabulary) taken.emplace(entry.canonical);
  // Counts from 1 and includes malformed entries, so the number in a message is the position in
  // the list.
  int n = 0;
  for (const auto& entry : list) {
    ++n;
    std::string name;
    std::string color;
    // An entry that is not an object leaves both texts empty and is reported for its name and for
    // its colour.
    if (entry.is_object()) {
      if (auto it = entry.find("name"); it != entry.end() && it->is_string()) name = text::trim(it->get_ref<const std::string&>());
      if (auto it = entry.find("color"); it != entry.end() && it->is_string()) color = it->get<std::string>();
    }
    if (name.empty()) {
      add("新增设备类型 {n}：名称不能为空。", {{"n", n}});
    } else {
      const std::string canonical = canonicalType(name);
      // The length is in UTF-16 units, so a character outside the basic plane counts as two. A
      // name that is too long gets this message alone, but it is still recorded as taken below.
      if (text::utf16Length(name) > 40) {
        add("新增设备类型 {n}：名称不能超过 40 个字符。", {{"n", n}});
      } else if (taken.contains(canonical)) {
        add("新增设备类型 {n}：“{name}”名称重复。", {{"n", n}, {"name", name}});
      }
      taken.insert(canonical);
    }
    if (!isHexColor(color)) add("新增设备类型 {n}：颜色格式无效。", {{"n", n}});
  }
  return problems;
}

Settings settingsFromJson(const Json& value) {
  Settings s;
  Json* fields[] = {&s.maxU,     &s.perRow,          &s.colors,       &s.customTypes,
                    &s.language, &s.descriptionMode, &s.showRackStats};
  // An absent field becomes null rather than keeping the struct's default; for a value that is not
  // an object, that applies to all of them.
  for (std::size_t i = 0; i < std::size(kFieldNames); ++i) {
    *fields[i] = nullptr;
    if (value.is_object())
      if (auto it = value.find(kFieldNames[i]); it != value.end()) *fields[i] = *it;
  }
  return s;
}

Settings settingsFromJsonText(std::string_view text) {
  return settingsFromJson(parseRecordText(text));
}

Json settingsToJson(const Settings& s) {
  Json out = Json::object();
  const Json* fields[] = {&s.maxU,     &s.perRow,          &s.colors,       &s.customTypes,
                          &s.language, &s.descriptionMode, &s.showRackStats};
  for (std::size_t i = 0; i < std::size(kFieldNames); ++i) out[kFieldNames[i]] = *fields[i];
  return out;
}

// Missing storage is read as "{}", so a first start yields the defaults.
Settings loadSettings(const std::optional<std::string_view>& storedText) {
  Json stored = parseRecordText(storedText.value_or("{}"));
  if (!stored.is_object()) stored = Json::object();  // also arrays: they have no fields
  auto field = [&](const char* name) -> const Json& {
    // Static because the lambda returns a reference, which must still be valid after the call.
    static const Json none;
    auto it = stored.find(name);
    return it == stored.end() ? none : *it;
  };

  Settings s;
  Json kept = Json::array();
  if (const Json& list = field("customTypes"); list.is_array()) {
    for (const auto& entry : list) {
      if (!entry.is_object()) continue;
      auto name = entry.find("name");
      auto color = entry.find("color");
      if (name == entry.end() || !name->is_string() || color == entry.end() || !color->is_string()) continue;
      // Entries with a bad colour are dropped here, but empty or repeated names pass and are left
      // to validateSettings.
      if (!isHexColor(color->get_ref<const std::string&>())) continue;
      kept.push_back(entry);
    }
  }

  s.maxU = numberOrDefault(field("maxU"), 42);
  s.perRow = numberOrDefault(field("perRow"), 5);
  // Later steps overwrite earlier ones: built-in colours, then the stored map, then custom types.
  // With two custom types of the same name, the last one sets the colour.
  s.colors = defaultColorMap();
  if (const Json& colors = field("colors"); colors.is_object())
    for (const auto& [key, value] : colors.items()) s.colors[key] = value;
  for (const auto& entry : kept) s.colors[entry["name"].get<std::string>()] = entry["color"];
  s.customTypes = std::move(kept);
  const Json& lang = field("language");
  s.language = std::string(normalizeLanguage(lang.is_string() ? lang.get_ref<const std::string&>() : ""));
  const Json& mode = field("descriptionMode");
  // Stays "inside" unless the stored text equals one of the known modes.
  s.descriptionMode = "inside";
  if (mode.is_string())
    for (auto m : descriptionModes)
      if (mode.get_ref<const std::string&>() == m) s.descriptionMode = mode;
  const Json& stats = field("showRackStats");
  s.showRackStats = !(stats.is_boolean() && stats.get<bool>() == false);
  return s;
}

std::string saveSettings(const Settings& settings) {
  // Invalid UTF-8 in a text is replaced rather than refused: saving never fails.
  return settingsToJson(settings).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora
