// The rack preview fragment, built as one text in a single pass over racks and devices.
#include <algorithm>
#include <string>

#include "velmora/colors.hpp"
#include "velmora/i18n.hpp"
#include "velmora/preview.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

// Geometry of the fragment (CSS pixels).
constexpr int columnWidth = 130;
// Counted only between cards, so a row of n racks has n - 1 gaps.
constexpr int columnGap = 14;
constexpr double labelHeightBase = 291;
constexpr double labelLineHeight = 1.15;
constexpr double largestLabelFont = 8;

// Covers element content and quoted attribute values alike, as both kinds of quote are replaced.
// Going byte by byte is fine for UTF-8, since the bytes of a multi-byte character never equal one
// of these ASCII characters.
void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

void appendNumber(std::string& out, double value) { out += text::numberToText(value); }

// The three marks run from the top down. The middle one rounds up: 42 gives 21U and 43 gives 22U.
void appendAxis(std::string& out, int maxU, bool right) {
  out += right ? "<div class=\"u-axis u-axis-right\">" : "<div class=\"u-axis\">";
  out += "<span>" + std::to_string(maxU) + "U</span>";
  out += "<span>" + std::to_string((maxU + 1) / 2) + "U</span>";
  out += "<span>1U</span></div>";
}

// Returns plain text that the caller must escape before putting it in an attribute. Empty parts
// are skipped along with their separator, so a device without model and serial leaves no doubled
// dots.
std::string hoverText(const Device& device, std::string_view language, bool withDescription) {
  std::string range = "U" + std::to_string(device.start) + "\u2013U" + std::to_string(device.end);
  const std::string type = localizeType(device.type, language);
  // The array holds views into type and range, so both have to stay named locals that live until
  // the loop ends.
  const std::string_view parts[] = {device.name, type, range, device.model, device.serial,
                                    withDescription ? std::string_view(device.description) : std::string_view()};
  std::string out;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += " \u00b7 ";
    out += part;
  }
  return out;
}

// Divides by maxU, so it must not be 0; buildPreviewMarkup checks that before the first call.
void appendDevice(std::string& out, const Device& device, int maxU, const Settings& settings,
                  std::string_view language, bool withDescription) {
  const double m = maxU;
  // Both ends are inclusive: U3 to U5 takes 3 units.
  const double span = device.end - device.start + 1;
  const auto lines = deviceLabelLines(device, settings);
  // At least 1, because a device with no label text yields no lines and would divide by zero
  // below.
  const double count = static_cast<double>(std::max<std::size_t>(1, lines.size()));
  // The device's share of the label height, less 4, is divided among its lines. In a 42U rack with
  // two lines, 3U gives (20.79 - 4) / 2.3 = 7.3, while 4U gives 10.3 and is capped at 8. At the
  // largest capacity, 60, a 1U device still has 4.85 - 4 = 0.85 left, so the size stays positive.
  const double fontSize = std::min(largestLabelFont, (span / m * labelHeightBase - 4) / (count * labelLineHeight));
  out += "<div class=\"device-segment\" style=\"top:";
  // Units count from the bottom but CSS measures from the top: in a 42U rack, end 42 gives 0% and
  // end 5 gives 37 / 42 = 88.1%.
  appendNumber(out, (m - device.end) / m * 100);
  out += "%;height:";
  appendNumber(out, span / m * 100);
  out += "%;background:";
  appendEscaped(out, resolveTypeColor(device.type, settings.colors));
  out += ";font-size:";
  appendNumber(out, fontSize);
  out += "px\" title=\"";
  appendEscaped(out, hoverText(device, language, withDescription));
  out += "\"><div class=\"device-label\">";
  for (const std::string& line : lines) {
    out += "<span>";
    appendEscaped(out, line);
    out += "</span>";
  }
  out += "</div></div>";
}

}  // namespace

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::string buildPreviewMarkup(const DiagramData& data, const Settings& settings) {
  const std::string_view language = settings.languageCode();
  const int maxU = settings.capacity();
  const int perRow = settings.racksPerRow();
  // Both accessors return 0 for a value that is not a whole number in range. Stopping here keeps
  // the divisions in appendDevice valid and hands the caller the translated messages.
  if (maxU == 0 || perRow == 0) throw InputError(validateSettings(settings));
  const bool stats = isRackStatsShown(settings);
  // Only "hidden" removes the description from the hover text; the label lines apply their own
  // test, for "inside".
  const bool withDescription = getDescriptionMode(settings) != "hidden";
  const std::string maxUText = std::to_string(maxU);

  std::string out;
  // A size estimate to save reallocations; longer output still fits, since the string grows.
  out.reserve(1024 + data.devices.size() * 400 + data.racks.size() * 600);

  out += "<div class=\"preview-toolbar\"><span>";
  out += translate("{racks} 个机柜 · {devices} 台设备", language,
                   {{"racks", static_cast<long long>(data.racks.size())},
                    {"devices", static_cast<long long>(data.devices.size())}});
  out += "</span><span>";
  out += translate("每柜 {n}U", language, {{"n", maxU}});
  out += "</span></div>";

  // Five racks per row give 5 * 130 + 4 * 14 = 706px.
  out += "<div class=\"rack-grid\" style=\"--per-row:" + std::to_string(perRow) + ";width:" +
         std::to_string(perRow * columnWidth + std::max(0, perRow - 1) * columnGap) + "px\">";
  for (const Rack& rack : data.racks) {
    out += "<div class=\"rack-card\"><div class=\"rack-title\" title=\"";
    appendEscaped(out, rack.name);
    out += "\">";
    appendEscaped(out, rack.name);
    out += "</div>";
    if (stats) {
      out += "<div class=\"rack-summary\">";
      out += translate("{n} 台设备 · {u}U", language,
                       {{"n", static_cast<long long>(rack.deviceIndexes.size())}, {"u", maxU}});
      out += "</div>";
    }
    out += "<div class=\"rack-frame\">";
    appendAxis(out, maxU, false);
    out += "<div class=\"rack-slots\" style=\"--max-u:" + maxUText + "\">";
    for (const Device& device : data.devicesOf(rack)) appendDevice(out, device, maxU, settings, language, withDescription);
    out += "</div>";
    appendAxis(out, maxU, true);
    out += "</div></div>";
  }
  out += "</div>";

  out += "<div class=\"preview-legend\">";
  // Uses the same colour lookup as the device segments, so a swatch matches the devices of that
  // type.
  for (const std::string& type : data.types) {
    out += "<span><i style=\"background:";
    appendEscaped(out, resolveTypeColor(type, settings.colors));
    out += "\"></i>";
    appendEscaped(out, localizeType(type, language));
    out += "</span>";
  }
  out += "</div>";
  return out;
}

}  // namespace velmora
