/*
 * Picks the colour of a device type and composes the text lines of a device label. A colour comes
 * from the settings if a valid one is stored there, then from the built-in table, and otherwise
 * from a hash of the type name, so a type always gets a colour and the same name keeps it. The
 * label lines are cleaned of stray white space and depend on the description mode of the settings.
 */
#include "velmora/colors.hpp"

#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

const std::array<std::pair<std::string_view, std::string_view>, 7> defaultTypeColors = {{
    {"服务器", "#4F75DB"},
    {"存储设备", "#8367D9"},
    {"网络设备", "#16A6A2"},
    {"安全设备", "#E69B4B"},
    {"小型机", "#D96D91"},
    {"台式机", "#7A9A65"},
    {"其他设备", "#78859A"},
}};

const std::array<std::string_view, 6> fallbackColors = {"#6C86BF", "#AE78AC", "#429E91",
                                                        "#CB876A", "#8D8E53", "#B07679"};

// Accepts just "#" and six hex digits in either case; "#abc" and colour names fail. The length
// test comes first so that s[0] exists.
bool isHexColor(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (char c : s.substr(1)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// Works on code points, not bytes, and wraps modulo 2^32. "AB" gives 65 * 31 + 66 = 2081, and 2081
// % 6 picks fallback colour 5.
std::uint32_t typeNameHash(std::string_view s) {
  std::uint32_t h = 0;
  for (char32_t cp : text::decode(s)) h = h * 31u + static_cast<std::uint32_t>(cp);
  return h;
}

namespace {

// The pointer refers into colors and is valid only while that object is unchanged.
const Json* validEntry(const Json& colors, const std::string& key) {
  if (!colors.is_object()) return nullptr;
  auto it = colors.find(key);
  if (it == colors.end() || !it->is_string() || !isHexColor(it->get_ref<const std::string&>())) return nullptr;
  return &*it;
}

}  // namespace

// The exact spelling wins over the canonical name, and a malformed stored colour is passed over as
// if absent. The fallback hashes the type as given, not its canonical form.
std::string resolveTypeColor(std::string_view type, const Json& colors) {
  const std::string exact(type);
  if (const Json* c = validEntry(colors, exact)) return c->get<std::string>();
  const std::string canonical = canonicalType(type);
  if (const Json* c = validEntry(colors, canonical)) return c->get<std::string>();
  for (const auto& [name, color] : defaultTypeColors)
    if (name == canonical) return std::string(color);
  return std::string(fallbackColors[typeNameHash(type) % fallbackColors.size()]);
}

namespace {

// Trimmed, with every run of white space (line breaks included) made one space.
std::string cleanLabel(std::string_view s) {
  const std::string trimmed = text::trim(s);
  std::string out;
  out.reserve(trimmed.size());
  bool inSpace = false;
  for (char32_t cp : text::decode(trimmed)) {
    if (text::isSpace(cp)) {
      inSpace = true;
      continue;
    }
    // The space is written only once another visible character follows, so a run becomes one
    // space.
    if (inSpace) out += ' ';
    inSpace = false;
    text::append(out, cp);
  }
  return out;
}

}  // namespace

// Model and serial share the first line. Empty lines are dropped, so the result can be empty and
// callers must allow for that.
std::vector<std::string> deviceLabelLines(const Device& device, const Settings& settings) {
  std::vector<std::string> lines;
  const std::string model = cleanLabel(device.model);
  const std::string serial = cleanLabel(device.serial);
  std::string first = model;
  if (!serial.empty()) first += (first.empty() ? "" : " ") + serial;
  lines.push_back(std::move(first));
  lines.push_back(cleanLabel(device.name));
  if (getDescriptionMode(settings) == "inside") lines.push_back(cleanLabel(device.description));
  std::erase_if(lines, [](const std::string& l) { return l.empty(); });
  return lines;
}

}  // namespace velmora
